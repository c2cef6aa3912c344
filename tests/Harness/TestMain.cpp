// The Windows test programs' entry: GoogleTest's own, except that a program split into shards (ctest runs
// each shard on a desktop of its own) splits it by whole suites. A suite's cases share what SetUpTestSuite
// started and often what the case before them left on the desktop; split case by case, a case would run
// without the ones it always followed.
//
// VN_TEST_SHARDS=n and VN_TEST_SHARD=i (0 <= i < n) keep the suites that the split below gives shard i,
// by adding the others to the filter's negative patterns; the kept ones run in the program's own order.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

int EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value < 1000 ? static_cast<int>(value) : -1;
}

// The weight of a suite for the split: end-to-end suites (their names end in "Program") start the real
// program for each case and take about ten times as long as the others, and so do the suites whose
// cases derive keys at full strength (600,000 rounds, a second or more each under Wine).
int SuiteWeight(const ::testing::TestSuite& suite) {
    constexpr std::string_view kKeyDerivingSuites[] = {"CommitRequest",        "CommitRequestWithPassword",
                                                       "PasswordRequestsTest", "PasswordChangeRequests",
                                                       "ProtectedFileSession", "TrayPasswordOperationsTest"};
    const std::string_view name = suite.name();
    const bool endToEnd = name.size() >= 7 && name.substr(name.size() - 7) == "Program";
    const bool derivesKeys = std::find(std::begin(kKeyDerivingSuites), std::end(kKeyDerivingSuites), name) !=
                             std::end(kKeyDerivingSuites);
    return suite.total_test_count() * (endToEnd || derivesKeys ? 10 : 1);
}

void KeepThisShardsSuites() {
    const int shards = EnvironmentNumber("VN_TEST_SHARDS");
    const int shard = EnvironmentNumber("VN_TEST_SHARD");
    // The program's copies of itself that cases start (the other process of a case, named by its filter)
    // run what their filter names, in whichever shard their case is.
    ::SetEnvironmentVariableW(L"VN_TEST_SHARDS", nullptr);
    ::SetEnvironmentVariableW(L"VN_TEST_SHARD", nullptr);
    if (shards <= 1 || shard < 0 || shard >= shards) return;
    const ::testing::UnitTest& program = *::testing::UnitTest::GetInstance();
    // Heaviest first, each to the lightest shard so far (ties to the lower shard): every shard computes
    // the same split.
    std::vector<const ::testing::TestSuite*> suites;
    for (int i = 0; i < program.total_test_suite_count(); ++i) suites.push_back(program.GetTestSuite(i));
    std::stable_sort(suites.begin(), suites.end(),
                     [](const auto* a, const auto* b) { return SuiteWeight(*a) > SuiteWeight(*b); });
    std::vector<int> load(static_cast<std::size_t>(shards), 0);
    std::string others;
    for (const ::testing::TestSuite* suite : suites) {
        const auto lightest = std::min_element(load.begin(), load.end());
        *lightest += SuiteWeight(*suite);
        if (lightest - load.begin() == shard) continue;
        if (!others.empty()) others += ':';
        others += suite->name();
        others += ".*";
    }
    if (others.empty()) return;
    std::string filter = GTEST_FLAG_GET(filter);
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    filter += others;
    GTEST_FLAG_SET(filter, filter);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    KeepThisShardsSuites();
    return RUN_ALL_TESTS();
}
