// A program that ends its main with success and then crashes in a static destructor, as a program whose
// threads outlive main can. Under Wine such a process still ends with exit code 0; the test entry that
// runs this expects the test runner to fail it anyway.
#include <cstdio>

namespace {

struct CrashesAtExit {
    ~CrashesAtExit() {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
};

CrashesAtExit crashesAtExit;

}  // namespace

int main() {
    std::puts("main returns 0");
    std::fflush(stdout);
    return 0;
}
