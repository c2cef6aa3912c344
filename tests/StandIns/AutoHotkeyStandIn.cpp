// Plays the AutoHotkey executable for the tests: reads its script from standard input to the end, then
// obeys the directives among its lines, one per line, in order; every other line is ignored.
//   print <text>      <text> and CR LF on standard output      printlf <text>   <text> and LF
//   printraw <text>   <text> without a line end                stderr <text>    <text> and CR LF on standard error
//   sleep <ms>        waits                                    exit <code>      ends with that code
//   VN_...            the prelude line echoed with CR LF (the variables reached the process)
// At the end of the script it exits with 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Write(HANDLE handle, const std::string& bytes) {
    DWORD written = 0;
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool Starts(const std::string& line, const char* word, std::string& rest) {
    const std::string prefix = std::string(word) + " ";
    if (line.rfind(prefix, 0) != 0) return false;
    rest = line.substr(prefix.size());
    return true;
}

}  // namespace

int main() {
    const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    std::string script;
    char block[4096];
    DWORD read = 0;
    while (::ReadFile(in, block, sizeof block, &read, nullptr) && read > 0) script.append(block, read);

    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string rest;
        if (Starts(line, "print", rest)) Write(out, rest + "\r\n");
        else if (Starts(line, "printlf", rest)) Write(out, rest + "\n");
        else if (Starts(line, "printraw", rest)) Write(out, rest);
        else if (Starts(line, "stderr", rest)) Write(err, rest + "\r\n");
        else if (Starts(line, "sleep", rest)) ::Sleep(static_cast<DWORD>(std::strtoul(rest.c_str(), nullptr, 10)));
        else if (Starts(line, "exit", rest)) return std::atoi(rest.c_str());
        else if (line.rfind("VN_", 0) == 0) Write(out, line + "\r\n");
    }
    return 0;
}
