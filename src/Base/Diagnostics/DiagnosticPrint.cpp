/*
 * Routes each line through one atomic printer pointer that is never null, so printing needs no
 * check.
 */
#include "Base/Diagnostics/DiagnosticPrint.h"

#include <atomic>

namespace vn::base {
namespace {

NullDiagnosticPrinter g_nullPrinter;
std::atomic<IDiagnosticPrinter*> g_printer{&g_nullPrinter};

}  // namespace

void InstallDiagnosticPrinter(IDiagnosticPrinter* printer) {
    g_printer.store(printer != nullptr ? printer : &g_nullPrinter, std::memory_order_release);
}

void PrintDiagnosticLine(int stream, std::u16string_view line) {
    g_printer.load(std::memory_order_acquire)->Print(stream, line);
}

// Nested scopes must end in reverse order, because each destructor puts back the pointer its own
// constructor replaced.
ScopedDiagnosticPrinter::ScopedDiagnosticPrinter(IDiagnosticPrinter& printer)
    : previous_(g_printer.exchange(&printer, std::memory_order_acq_rel)) {}

ScopedDiagnosticPrinter::~ScopedDiagnosticPrinter() { g_printer.store(previous_, std::memory_order_release); }

}  // namespace vn::base
