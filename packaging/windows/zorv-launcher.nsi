; The Windows installer of the launcher: zorv-launcher.exe and zorv-update.exe in a game folder
; the player can write (by default %LOCALAPPDATA%\ZORV, for the user alone: it never asks for
; administrator rights), a Start menu entry and a desktop shortcut to the launcher, and an
; uninstaller registered for the user in the system's list of programs.
;
; Built by the Windows build (target zorv-launcher-setup); by hand:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0 -DPUBLISHER=ZORV -DOUTFILE=setup.exe
;            -DUPDATE_EXE=zorv-update.exe [-DLAUNCHER_EXE=zorv-launcher.exe] zorv-launcher.nsi
; Without LAUNCHER_EXE the installer carries zorv-update.exe alone, and no shortcuts.
;
; Switches of the installer: /S silent, /D=FOLDER the game folder (last, unquoted; a drive's top
; is refused, and the default folder taken).
; Of the uninstaller: /S silent, keeping the game files; /S /REMOVEGAME silent, removing them.
; The whole folder is never removed when it is a drive's top or holds one of the system's own
; folders (the user's profile, documents, desktop, Windows, Program Files...), and never through
; a link in it.

; A 64-bit installer for 64-bit programs (Unicode, for the Vietnamese texts).
Target amd64-unicode
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!ifndef PRODUCT
  !define PRODUCT "ZORV"
!endif
!ifndef VERSION | PUBLISHER | OUTFILE | UPDATE_EXE
  !error "VERSION, PUBLISHER, OUTFILE and UPDATE_EXE must be defined (-DNAME=VALUE)"
!endif
!ifndef VERSION_QUAD
  !define VERSION_QUAD "0.0.0.0"
!endif
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"
!define LAUNCHER "zorv-launcher.exe"
!define SHORTCUT "${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef LAUNCHER_EXE
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${LAUNCHER}"
  !insertmacro MUI_PAGE_FINISH
!endif
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Vietnamese"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_VIETNAMESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_VIETNAMESE} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_VIETNAMESE} "FileDescription" "Cài đặt ${PRODUCT}"
VIAddVersionKey /LANG=${LANG_VIETNAMESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_VIETNAMESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_VIETNAMESE} "LegalCopyright" "${PUBLISHER}"

Section
  SetOutPath "$INSTDIR"  ; also the shortcuts' working folder
  File "/oname=zorv-update.exe" "${UPDATE_EXE}"
!ifdef LAUNCHER_EXE
  File "/oname=${LAUNCHER}" "${LAUNCHER_EXE}"
  CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${LAUNCHER}" "" "$INSTDIR\${LAUNCHER}" 0
  CreateShortCut "$DESKTOP\${SHORTCUT}" "$INSTDIR\${LAUNCHER}" "" "$INSTDIR\${LAUNCHER}" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${LAUNCHER},0"
!else
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; $R0 becomes 1 when FOLDER is $INSTDIR or inside it ($R9: the length of $INSTDIR).
!macro HOLDS FOLDER
  StrCpy $R1 "${FOLDER}" $R9
  ${If} $R1 == $INSTDIR
    StrCpy $R1 "${FOLDER}" 1 $R9
    ${If} $R1 == ""
    ${OrIf} $R1 == "\"
      StrCpy $R0 1
    ${EndIf}
  ${EndIf}
!macroend

; Removes the folder given on the stack with all it holds, never entering a link (a junction or
; another reparse point): the link goes, what it leads to stays.
Function un.RemoveTree
  Exch $0
  Push $1
  Push $2
  Push $3
  FindFirst $1 $2 "$0\*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
      ${GetFileAttributes} "$0\$2" "REPARSE_POINT" $3
      ${If} $3 == 1
        Delete "$0\$2"
        RMDir "$0\$2"
      ${ElseIf} ${FileExists} "$0\$2\*"
        Push "$0\$2"
        Call un.RemoveTree
      ${Else}
        Delete "$0\$2"
      ${EndIf}
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  RMDir "$0"
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $R0: 1 when the game folder must not be removed whole.
Function un.KeepFolderWhole
  StrCpy $R0 0
  StrLen $R9 $INSTDIR
  ${If} $R9 <= 3
    StrCpy $R0 1  ; a drive's top ("C:\") or no folder at all
  ${EndIf}
  !insertmacro HOLDS "$PROFILE"
  !insertmacro HOLDS "$DESKTOP"
  !insertmacro HOLDS "$DOCUMENTS"
  !insertmacro HOLDS "$APPDATA"
  !insertmacro HOLDS "$LOCALAPPDATA"
  !insertmacro HOLDS "$SMPROGRAMS"
  !insertmacro HOLDS "$TEMP"
  !insertmacro HOLDS "$WINDIR"
  !insertmacro HOLDS "$PROGRAMFILES"
  !insertmacro HOLDS "$PROGRAMFILES64"
FunctionEnd

Section Uninstall
  Delete "$INSTDIR\${LAUNCHER}"
  Delete "$INSTDIR\zorv-update.exe"
  ; What the launcher writes for itself beside the game: its log, its hold on the folder and the
  ; old copies of itself that an update moved aside while it ran.
  Delete "$INSTDIR\.zorv-old-*"
  Delete "$INSTDIR\launcher.log"
  Delete "$INSTDIR\launcher.log.1"
  Delete "$INSTDIR\.zorv-lock"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  ; The game files: asked, or /REMOVEGAME when silent.
  StrCpy $0 0
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/REMOVEGAME" $2
  ${IfNot} ${Errors}
    StrCpy $0 1
  ${EndIf}
  Call un.KeepFolderWhole
  ${If} $R0 == 1
    DetailPrint "Giữ lại thư mục $INSTDIR"
  ${ElseIfNot} ${Silent}
    StrCpy $0 0
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
      "Xóa cả các tập tin game trong thư mục $INSTDIR?" /SD IDNO IDNO keep
    StrCpy $0 1
  keep:
  ${EndIf}
  ${If} $0 == 1
  ${AndIf} $R0 == 0
    Push "$INSTDIR"
    Call un.RemoveTree
  ${EndIf}
  RMDir "$INSTDIR"  ; once empty
SectionEnd
