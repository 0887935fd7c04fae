/*
 * Checks how ReadServerHost chooses between a registry value and the fallback name passed to it.
 * Nonempty text under the key wins; an absent value, an empty text or a number gives the fallback.
 */
#include <gtest/gtest.h>

#include "services/ServerHosts.h"
#include "support/TestRegistry.h"

namespace {

TEST(ServerHosts, RegistryValueReplacesTheBuiltInName) {
    TestRegistryKey key(L"ServerHosts");
    EXPECT_EQ(ReadServerHost(key.Path(), L"FeedbackServer", L"feedback.example"), L"feedback.example");
    TestRegistryKey::SetText(key.Path(), L"FeedbackServer", L"");
    EXPECT_EQ(ReadServerHost(key.Path(), L"FeedbackServer", L"feedback.example"), L"feedback.example");
    TestRegistryKey::SetText(key.Path(), L"FeedbackServer", L"127.0.0.1");
    EXPECT_EQ(ReadServerHost(key.Path(), L"FeedbackServer", L"feedback.example"), L"127.0.0.1");
    // A value of another type is no host name.
    TestRegistryKey::SetDword(key.Path(), L"UpdateServer", 1);
    // UpdateServer held no text before, so the fallback cannot come from an earlier value.
    EXPECT_EQ(ReadServerHost(key.Path(), L"UpdateServer", L"update.example"), L"update.example");
}

}  // namespace
