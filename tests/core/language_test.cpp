#include <gtest/gtest.h>

#include "core/langtext.h"
#include "core/state/interface.h"

using namespace zenrun;

// The login window's choice counts the languages from 1; 0 (no choice yet) and any number the
// list does not have speak simplified Chinese, as every text and path did before a choice.
TEST(Language, FromTheChoicesNumberAndBack) {
    const struct {
        int index;
        Language language;
    } cases[] = {
        {0, Language::Simplified},  {1, Language::Simplified}, {2, Language::English},
        {3, Language::Traditional}, {4, Language::Simplified}, {-1, Language::Simplified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(languageFromIndex(c.index), c.language);
    }
    for (const Language l : {Language::Simplified, Language::English, Language::Traditional})
        EXPECT_EQ(languageFromIndex(languageIndex(l)), l);
    EXPECT_EQ(languageIndex(Language::Simplified), 1);
    EXPECT_EQ(languageIndex(Language::English), 2);
    EXPECT_EQ(languageIndex(Language::Traditional), 3);
}

TEST(Language, EachLanguagePicksItsForm) {
    const QString english = QStringLiteral("Connected"), chinese = QStringLiteral("连接成功");
    EXPECT_EQ(langtext(Language::English, english, chinese), english);
    EXPECT_EQ(langtext(Language::Simplified, english, chinese), chinese);
    EXPECT_EQ(langtext(Language::Traditional, english, chinese), QStringLiteral("連接成功"));
}
