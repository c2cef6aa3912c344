#pragma once
// The program's two output streams, reachable from every floor: System carries the program's own
// notices (failed scripts, refused builtin calls, configuration warnings), User what scripts print.
// The shell installs the printer that time-stamps the lines and sends them to the console or the log
// files; until it does (and in the native build) a line goes to the installed stand-in, which by
// default drops it.
//
// Thread: any. The installed printer is read atomically, so a line printed while the shell swaps
// printers goes to one of them whole. A printer must stay alive until it is uninstalled.
#include <string_view>

namespace vn::base {

// A stream number as the printers take it: only 1 means System; every other value means User.
inline constexpr int kSystemStream = 1;
inline constexpr int kUserStream = 0;

class IDiagnosticPrinter {
public:
    virtual ~IDiagnosticPrinter() = default;
    virtual void Print(int stream, std::u16string_view line) = 0;
};

class NullDiagnosticPrinter final : public IDiagnosticPrinter {
public:
    void Print(int, std::u16string_view) override {}
};

// Installs the process-wide printer; nullptr restores the stand-in that drops every line.
void InstallDiagnosticPrinter(IDiagnosticPrinter* printer);

void PrintDiagnosticLine(int stream, std::u16string_view line);
inline void PrintSystemLine(std::u16string_view line) { PrintDiagnosticLine(kSystemStream, line); }
inline void PrintUserLine(std::u16string_view line) { PrintDiagnosticLine(kUserStream, line); }

// Installs a printer for a scope (tests, a console that takes over) and puts the previous one back.
class ScopedDiagnosticPrinter {
public:
    explicit ScopedDiagnosticPrinter(IDiagnosticPrinter& printer);
    ~ScopedDiagnosticPrinter();
    ScopedDiagnosticPrinter(const ScopedDiagnosticPrinter&) = delete;
    ScopedDiagnosticPrinter& operator=(const ScopedDiagnosticPrinter&) = delete;

private:
    IDiagnosticPrinter* previous_;
};

}  // namespace vn::base
