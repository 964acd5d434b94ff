# The engine's libraries in a Windows build: static, from ZORV_WINDOWS_DEPS (built by
# scripts/build-windows.sh), under the same target names the Linux build gets from the system.
if(NOT ZORV_WINDOWS_DEPS)
    message(FATAL_ERROR "ZORV_WINDOWS_DEPS: the folder of the Windows libraries (scripts/build-windows.sh)")
endif()
find_package(Threads REQUIRED)

# zorv_windows_library(TARGET FILE [DEFINES...] [LIBS ...]): one static library of the folder.
function(zorv_windows_library target file)
    cmake_parse_arguments(ARG "" "" "DEFINES;LIBS" ${ARGN})
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
        IMPORTED_LOCATION ${ZORV_WINDOWS_DEPS}/lib/${file}
        INTERFACE_INCLUDE_DIRECTORIES ${ZORV_WINDOWS_DEPS}/include
        INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}"
        INTERFACE_LINK_LIBRARIES "${ARG_LIBS}")
endfunction()

zorv_windows_library(PkgConfig::LIBLZMA liblzma.a DEFINES LZMA_API_STATIC)
zorv_windows_library(zorv_windows_bzip2 libbz2.a)
zorv_windows_library(PkgConfig::ZSTD libzstd.a)
zorv_windows_library(PkgConfig::ISAL libisal.a)
zorv_windows_library(PkgConfig::SODIUM libsodium.a DEFINES SODIUM_STATIC)
zorv_windows_library(CURL::libcurl libcurl.a DEFINES CURL_STATICLIB
    LIBS ws2_32 crypt32 bcrypt advapi32 secur32)
zorv_windows_library(PkgConfig::LIBARCHIVE libarchive.a DEFINES LIBARCHIVE_STATIC
    LIBS PkgConfig::LIBLZMA zorv_windows_bzip2 /usr/x86_64-w64-mingw32/lib/libz.a bcrypt)
