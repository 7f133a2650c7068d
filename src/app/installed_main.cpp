// The installed program's outermost layer: captures all output in a temporary file and
// appends it to the crash log when the run fails.
#include "app/installed_main.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/main_program.h"
#include "app/options.h"
#include "base/config.h"
#include "canvas/events.h"

namespace tolvane {

namespace {

namespace fs = std::filesystem;

// Filled before Main runs, so that the fatal-signal handler needs no allocation.
char crash_log_path[4096];
int capture_fd = -1;

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

// The error that escaped Main, and the operation it arose in.
std::string Describe(std::exception_ptr error) {
    std::string what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = Demangle(typeid(e).name()) + ": " + e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        what = type ? "an exception of type " + Demangle(type->name()) : "an unknown exception";
    }
    return what + "\n  raised while " + std::string(Current_Step()) + "\n";
}

fs::path Data_Dir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0 ? argv0 : ".", ec);
    return exe.parent_path() / "data";
}

bool Write_All(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the whole capture to `out_fd`. Async-signal-safe.
void Copy_Capture(int out_fd) {
    char buffer[8192];
    if (::lseek(capture_fd, 0, SEEK_SET) < 0) return;
    for (;;) {
        ssize_t n = ::read(capture_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (!Write_All(out_fd, buffer, static_cast<std::size_t>(n))) return;
    }
}

// A run killed by a fatal signal still leaves its output in the crash log.
extern "C" void On_Fatal_Signal(int signal_number) {
    static const char text[] = "\nfatal signal: ";
    char number[16];
    int len = 0;
    for (int v = signal_number; v > 0 && len < 15; v /= 10) number[len++] = static_cast<char>('0' + v % 10);
    Write_All(STDERR_FILENO, text, sizeof text - 1);
    for (int i = len - 1; i >= 0; --i) Write_All(STDERR_FILENO, &number[i], 1);
    Write_All(STDERR_FILENO, "\n", 1);
    int log = ::open(crash_log_path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK, 0666);
    if (log >= 0) {
        Copy_Capture(log);
        ::close(log);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void Install_Fatal_Signal_Handlers() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers report crashes themselves.
    return;
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, On_Fatal_Signal);
#endif
}

}  // namespace

int Installed_Main(int argc, char** argv) {
    fs::path data_dir = Data_Dir(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Everything from --help on speaks the player's language. TOLVANE_LOCALE_DIR names
    // another folder of catalogues, for translators trying theirs and for tests.
    const char* locale_dir = std::getenv("TOLVANE_LOCALE_DIR");
    Choose_Language(locale_dir && *locale_dir ? fs::path(locale_dir) : Locale_Dir(data_dir));

    // --help and --version answer on standard output before anything is captured, and touch
    // nothing else: no window, no data, no settings, no crash log.
    if (const std::optional<std::string> answer = Help_Or_Version(args, data_dir)) {
        std::fputs(answer->c_str(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fputs(tr_f("tolvane: cannot write to standard output: %s\n", std::strerror(errno)).c_str(), stderr);
            return 1;
        }
        return 0;
    }

    fs::path crash_log = Crash_Log_File();
    std::strncpy(crash_log_path, crash_log.c_str(), sizeof crash_log_path - 1);

    // The capture file is unlinked at once: it lives only as long as this process, so no run
    // (not even one that is killed) leaves it behind.
    std::error_code ec;
    fs::path temp_dir = fs::temp_directory_path(ec);
    if (ec) temp_dir = "/tmp";
    std::string pattern = (temp_dir / "tolvane-output-XXXXXX").string();
    // Both spare descriptors are closed on exec, so that no program started from here (the
    // web browser) holds the capture or the terminal open.
    capture_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    int original_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (capture_fd >= 0) {
        ::unlink(pattern.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(capture_fd, STDOUT_FILENO);
        ::dup2(capture_fd, STDERR_FILENO);
        // Line buffering keeps standard output and the unbuffered error stream in order.
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    }
    Install_Fatal_Signal_Handlers();

    std::printf("\nstartup: %s", config::Timestamp().c_str());
    std::fflush(stdout);

    int return_code = 0;
    // A command line that cannot be read is told on the terminal too: the player typed it there.
    std::optional<std::string> option_error;
    try {
        Events event;
        return_code = Main(data_dir, args, event);
    } catch (...) {
        std::cout.flush();
        std::printf("\nexception:\n");
        std::fflush(stdout);
        std::printf("%s", Describe(std::current_exception()).c_str());
        std::fflush(stdout);
        try {
            throw;
        } catch (const OptionError& e) {
            option_error = e.what();
        } catch (...) {
        }
        return_code = 1;
    }

    if (return_code == 0) {
        if (capture_fd >= 0) ::close(capture_fd);
        if (original_stderr >= 0) ::close(original_stderr);
        return 0;
    }
    // A failure the window already showed (a damaged recording being watched) is no crash:
    // the terminal hears of it, the crash log does not.
    if (const std::optional<std::string>& shown = Shown_Failure()) {
        if (original_stderr >= 0) {
            const std::string note = tr_f("Playback error: %s", shown->c_str()) + "\n";
            Write_All(original_stderr, note.data(), note.size());
            ::close(original_stderr);
        }
        if (capture_fd >= 0) ::close(capture_fd);
        return return_code;
    }

    std::cout.flush();
    std::printf("return code: %d\n", return_code);
    std::fflush(stdout);
    std::fflush(stderr);
    if (capture_fd >= 0) {
        // Created with the mode the umask allows; a FIFO in its place with nobody reading it
        // is refused at once instead of holding up the exit.
        int log = ::open(crash_log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        // With no crash log to write, the capture goes to the terminal instead of being lost.
        Copy_Capture(log >= 0 ? log : original_stderr);
        if (log >= 0) {
            ::close(log);
            if (original_stderr >= 0) {
                std::string note =
                    tr_f("Tolvane ended with an error; the details are in %s", crash_log.c_str()) + "\n";
                Write_All(original_stderr, note.data(), note.size());
            }
        }
        ::close(capture_fd);
    }
    if (option_error && original_stderr >= 0) {
        std::string usage = *option_error + "\n" + tr(HELP_HINT) + "\n";
        Write_All(original_stderr, usage.data(), usage.size());
    }
    if (original_stderr >= 0) ::close(original_stderr);
    return return_code;
}

}  // namespace tolvane
