/*
 * Turns the program's arguments into a CommandLine and builds the usage text. The parser walks the
 * arguments once and passes a folder value to a helper, which sets either the game folder or the
 * error text. A non-empty error also ends the walk, so the first fault is the one reported.
 * Nothing here prints or exits; that is left to the caller.
 */
#include "command_line.h"

#include <system_error>

namespace {
// The folder named by --dir: it must exist and be a folder; it is taken as an absolute path.
void TakeGameDir(CommandLine& line, const std::string& value) {
    if (value.empty()) {
        line.error = "--dir cần tên một thư mục";
        return;
    }
    std::error_code ec;
    // The line is UTF-8 on every system (Windows' own is made UTF-8 by its face).
    const std::filesystem::path dir =
        std::filesystem::absolute(std::u8string(value.begin(), value.end()), ec);
    // With ec passed, a failed lookup gives false instead of throwing, so it ends in the same
    // error as a missing folder.
    if (ec || !std::filesystem::is_directory(dir, ec)) {
        line.error = "không tìm thấy thư mục game: " + value;
        return;
    }
    // Works on the text alone, without resolving symbolic links: /a/b/../c becomes /a/c.
    line.gameDir = dir.lexically_normal();
}
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, bool ignoreUnknown) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--verbose") {
            line.verbose = true;
        } else if (arg == "--dir") {
            if (i + 1 < args.size()) {
                // The next argument is consumed whatever it looks like: "--dir --help" looks for a
                // folder named "--help".
                TakeGameDir(line, args[++i]);
            } else {
                line.error = "--dir cần tên một thư mục";
            }
        } else if (arg.rfind("--dir=", 0) == 0) {
            TakeGameDir(line, arg.substr(6));
        } else if (!ignoreUnknown) {
            line.error = "tham số không hợp lệ: " + arg;
        }
    }
    return line;
}

std::string CommandLineHelp(const std::string& program) {
    return "Cách dùng: " + program +
           " [--dir THƯ_MỤC] [--verbose]\n"
           "Cập nhật game rồi khởi chạy game.\n"
           "\n"
           "  --dir THƯ_MỤC  thư mục game (mặc định: thư mục hiện tại)\n"
           "  --verbose      in cả nhật ký và mọi thông báo của giao diện và trình duyệt ra "
           "stderr\n"
           "  --version      in phiên bản rồi thoát\n"
           "  -h, --help     in hướng dẫn này rồi thoát\n"
           "\n"
           "Nhật ký mỗi lần chạy được ghi vào launcher.log trong thư mục game.\n";
}
