/*
 * Checks the searches over word, pointer and string arrays and the copy between word arrays; a
 * search yields the zero-based index of a match, or -1 when there is none.
 */
#include "common/ArraySearch.h"

#include <gtest/gtest.h>

TEST(ArraySearch, FindsFirstMatchOrMinusOne)
{
    const WordArray words{5, 7, 5, 0xFFFF};
    EXPECT_EQ(FindWord(words, 5), 0);
    EXPECT_EQ(FindWord(words, 0xFFFF), 3);
    EXPECT_EQ(FindWord(words, 6), -1);
    EXPECT_EQ(FindWord({}, 0), -1);

    int a = 0, b = 0;
    const std::vector<const void*> ptrs{&a, &b, &a};
    EXPECT_EQ(FindPointer(ptrs, &b), 1);
    EXPECT_EQ(FindPointer(ptrs, nullptr), -1);

    const std::vector<std::string> names{"Lambda", "Drehzahl", "ÖLDRUCK"};
    EXPECT_EQ(FindStringNoCase(names, "drehZAHL"), 1);
    EXPECT_EQ(FindStringNoCase(names, "öldruck"), 2);
    EXPECT_EQ(FindStringNoCase(names, "Lambd"), -1);

    WordArray copy{1, 2};
    // The source comes first; the shorter target grows from two to four elements.
    EXPECT_EQ(CopyWordArray(words, copy), 1);
    EXPECT_EQ(copy, words);
}
