/*
 * Checks text functions that work on UTF-8 by character, conversions between UTF-8 and single-byte
 * code pages, and searches over raw bytes. Most tests compare with fixed results. The searches are
 * instead checked against a plain byte-by-byte loop or the standard find, over many start
 * positions and lengths, so that a mistake tied to one alignment shows up. Malformed input follows
 * one rule in both halves: a byte that begins no valid sequence stands for one character, and
 * converts to one replacement character.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"

using namespace rtl;

namespace {

using Lines = std::vector<std::string>;

// Positions start at 1, and a count that runs past the end is cut to what is there. A start of 0
// acts as 1, and a negative count gives an empty text.
TEST(Text, PositionsCountCharactersNotBytes) {
    EXPECT_EQ(Length("Ação çé"), 7u);
    EXPECT_EQ(Copy("Ação çé", 2, 3), "ção");
    EXPECT_EQ(Copy("Ação", 0, 2), "Aç");
    EXPECT_EQ(Copy("Ação", 4, 10), "o");
    EXPECT_EQ(Copy("Ação", 5, 1), "");
    EXPECT_EQ(Copy("Ação", 2, -1), "");
    // The sixth character is the ninth byte or so near the end; a search returning byte offsets
    // would answer 8 here.
    EXPECT_EQ(Pos("çé", "Ação çé"), 6);
    // The start skips the ç at 2, but the answer is still counted from the beginning of the text.
    EXPECT_EQ(Pos("ç", "Ação çé", 3), 6);
    EXPECT_EQ(Pos("x", "Ação"), 0);
    EXPECT_EQ(Pos("", "Ação"), 0);
    EXPECT_EQ(LeftStr("Ação", 2), "Aç");
    EXPECT_EQ(RightStr("Ação", 2), "ão");
    EXPECT_EQ(RightStr("Ação", 9), "Ação");
    EXPECT_EQ(Delete("Ação", 2, 2), "Ao");
    EXPECT_EQ(Delete("Ação", 9, 2), "Ação");
}

// A byte that starts no valid sequence counts as one character, as the encoding edge reads it.
TEST(Text, MalformedBytesCountOneEach) {
    // \xc3 announces a two-byte sequence, but the parenthesis cannot continue it, so it stands
    // alone and the parenthesis keeps its own place. That makes six characters out of seven bytes.
    const std::string s = "a\xff\xc3(b\xc3\xa7";  // a, stray byte, cut sequence, (, b, ç
    EXPECT_EQ(Length(s), 6u);
    EXPECT_EQ(Copy(s, 2, 2), "\xff\xc3");
    EXPECT_EQ(Copy(s, 6, 1), "\xc3\xa7");
    EXPECT_EQ(RightStr(s, 3), "(b\xc3\xa7");
    EXPECT_EQ(LeftStr(s, 6), s);
}

TEST(Text, TrimAndCase) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a "), "  a");
    // UpperCase changes ASCII letters and leaves ç and ã as they are; the Ansi versions also
    // convert accented letters.
    EXPECT_EQ(UpperCase("ação"), "AçãO");
    EXPECT_EQ(AnsiUpperCase("ação é ÿ ł"), "AÇÃO É Ÿ Ł");
    EXPECT_EQ(AnsiLowerCase("AÇÃO É Ł"), "ação é ł");
    EXPECT_EQ(LowerCase("ABC"), "abc");
    EXPECT_TRUE(SameText("Abc", "aBC"));
    EXPECT_FALSE(SameText("Abc", "Abcd"));
    EXPECT_LT(CompareText("abc", "ABD"), 0);
    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    EXPECT_GT(CompareStr("b", "a"), 0);
    // CompareStr respects case and orders by code, where capitals come before small letters.
    EXPECT_LT(CompareStr("A", "a"), 0);
    EXPECT_TRUE(StartsText("NF", "nfe.xml"));
    EXPECT_TRUE(EndsText(".XML", "nfe.xml"));
    EXPECT_TRUE(ContainsText("Quendor", "END"));
    EXPECT_TRUE(ContainsText("<NFe><Signature xmlns", "<signature"));
    EXPECT_TRUE(ContainsText("abc", ""));
    EXPECT_TRUE(ContainsText("", ""));
    EXPECT_FALSE(ContainsText("", "a"));
    EXPECT_FALSE(ContainsText("Quendor", "ENDX"));
    EXPECT_FALSE(ContainsText("a\xC3\x87\xC3\x83O", "\xC3\xA7"));  // letters past ASCII keep their case
    // The first character a letter or not, at the start, the end, after near misses.
    EXPECT_TRUE(ContainsText("<a><sig><SIGNATURE", "<signature"));
    EXPECT_FALSE(ContainsText("<a><sig><SIGNATUR", "<signature"));
    EXPECT_TRUE(ContainsText("qqqQuenDOR", "quendor"));
    EXPECT_TRUE(ContainsText("<x", "<X"));
    EXPECT_FALSE(ContainsText("<", "<x"));
}

// A tagged text searched for a tag in any case: found at every place, and the near misses and
// the matches cut by the end of the text not taken, whatever the length around them.
TEST(Text, ContainsTextAtEveryPlaceOfALongText) {
    // The reference answer: tries every start and compares letter by letter in upper case. Adding
    // sub.size() to i, not subtracting it from s.size(), avoids unsigned wraparound when sub is
    // longer. toupper needs the unsigned cast, since a negative char is outside its domain.
    const auto sozinho = [](std::string_view s, std::string_view sub) {
        for (size_t i = 0; i + sub.size() <= s.size(); ++i) {
            size_t k = 0;
            while (k < sub.size() && std::toupper(static_cast<unsigned char>(s[i + k])) ==
                                         std::toupper(static_cast<unsigned char>(sub[k])))
                ++k;
            if (k == sub.size()) return true;
        }
        return false;
    };
    // The filler is full of tag openings and short look-alikes, so a search meets false candidates
    // everywhere and not just at the inserted piece.
    const std::string fundo = "<a><s>1</s><S/>< s<Sig";
    for (const std::string_view sub : {"<signature", "<s", "<1", "<<"})
        for (const char* trecho : {"<SiGnAtUrE", "<signatur", "<sIGNATURX", "<<", "<1"})
            for (size_t tamanho = 0; tamanho < 70; ++tamanho)
                for (size_t onde = 0; onde <= tamanho; ++onde) {
                    std::string s;
                    while (s.size() < tamanho) s += fundo;
                    // The filler is repeated past the wanted length and cut to it, then the piece
                    // goes in at every possible place, from the very start to the very end.
                    s.resize(tamanho);
                    s.insert(onde, trecho);
                    // The second text lacks the last byte, so a piece inserted at the end is cut
                    // by one character and must no longer match in full.
                    for (const std::string& texto : {s, s.substr(0, s.size() - 1)}) {
                        SCOPED_TRACE(texto + " / " + std::string(sub));
                        ASSERT_EQ(ContainsText(texto, sub), sozinho(texto, sub));
                    }
                }
}

TEST(Text, ReplaceQuoteSplit) {
    EXPECT_EQ(StringReplace("a.b.c", ".", ",", rfNone), "a,b.c");
    EXPECT_EQ(StringReplace("a.b.c", ".", "", rfReplaceAll), "abc");
    EXPECT_EQ(StringReplace("Abc abc", "ABC", "x", rfReplaceAll | rfIgnoreCase), "x x");
    // The inserted text is not searched again; otherwise replacing a by aa would never finish.
    EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
    EXPECT_EQ(StringOfChar('-', 3), "---");
    EXPECT_EQ(StringOfChar('-', -1), "");
    EXPECT_EQ(DupeString("ab", 3), "ababab");
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(DequotedStr("'it''s'"), "it's");
    EXPECT_EQ(DequotedStr("\"a\"", '"'), "a");
    // Without a closing quote the text is returned unchanged, opening quote included.
    EXPECT_EQ(DequotedStr("'open"), "'open");
    // Each character of the second argument separates by itself, and two in a row enclose an empty
    // item. A separator at the end adds an empty item too, yet an empty text gives no items at
    // all.
    EXPECT_EQ(SplitString("a,b;;c", ",;"), (Lines{"a", "b", "", "c"}));
    EXPECT_EQ(SplitString("a,", ","), (Lines{"a", ""}));
    EXPECT_EQ(SplitString("", ","), Lines{});
}

TEST(Text, PaddingAndDigits) {
    EXPECT_EQ(IntToStrZero(42, 5), "00042");
    // The sign takes one of the five places, and the zeros go after it.
    EXPECT_EQ(IntToStrZero(-42, 5), "-0042");
    EXPECT_EQ(IntToStrZero(123456, 3), "123456");  // never cut
    EXPECT_EQ(PadRight("Ação", 6, '.'), "Ação..");
    // The padding functions also cut: the result has exactly the requested number of characters,
    // not bytes. PadLeft keeps the beginning as well, so abcdef at 3 becomes abc.
    EXPECT_EQ(PadRight("Ação", 2), "Aç");
    EXPECT_EQ(PadLeft("42", 5, '0'), "00042");
    EXPECT_EQ(PadLeft("çé", 3), " çé");
    EXPECT_EQ(PadLeft("abcdef", 3), "abc");
    EXPECT_EQ(PadCenter("ab", 6, '*'), "**ab**");
    // Three blanks cannot be shared evenly, so the extra one goes to the right.
    EXPECT_EQ(PadCenter("ab", 5), " ab  ");
    EXPECT_EQ(PadRight("x", 0), "");
    EXPECT_EQ(OnlyNumber("12.345.678/0001-90"), "12345678000190");
    EXPECT_EQ(OnlyAlphaNum("Ab-1 ç"), "Ab1");
    EXPECT_TRUE(StrIsNumber("0123"));
    EXPECT_FALSE(StrIsNumber(""));
    EXPECT_FALSE(StrIsNumber("12a"));
}

TEST(Text, RemoveAccents) {
    EXPECT_EQ(RemoveAccents("Ação çé"), "Acao ce");
    EXPECT_EQ(RemoveAccents("Nº 1ª ÀÉÎÕÜ ñÑ ÿ"), "No 1a AEIOU nN y");
    // Œ becomes two letters, so the result can have more characters than the input.
    EXPECT_EQ(RemoveAccents("Łódź Œuvre"), "Lodz OEuvre");
    EXPECT_EQ(RemoveAccents("€ 10"), "€ 10");  // not a letter: kept
}

struct WrapCase {
    const char* text;
    // Counted in characters: ação fills four columns although it takes six bytes.
    int columns;
    Lines lines;
};

class WrapCases : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapCases, BreaksAtBlanksAndLineFeeds) {
    EXPECT_EQ(WrapLines(GetParam().text, GetParam().columns), GetParam().lines) << GetParam().text;
}

// At 8 columns "um dois" takes 7 and tres no longer fits, so a new line starts and the blank at
// the break is dropped, as are both blanks in "abc  def". A word wider than the line is cut at the
// width, a line feed always breaks, and an empty text still gives one empty line.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrapCases,
    testing::Values(WrapCase{"um dois tres quatro", 8, {"um dois", "tres", "quatro"}},
                    WrapCase{"abcdefghij", 4, {"abcd", "efgh", "ij"}},
                    WrapCase{"linha1\nlinha2", 20, {"linha1", "linha2"}},
                    WrapCase{"a\r\n\r\nb", 5, {"a", "", "b"}},
                    WrapCase{"ação ação", 4, {"ação", "ação"}},
                    WrapCase{"abc  def", 3, {"abc", "def"}},
                    WrapCase{"ab cdefgh", 4, {"ab", "cdef", "gh"}},
                    WrapCase{"", 5, {""}}));

TEST(Text, WrapTextJoinsWithLineFeeds) { EXPECT_EQ(WrapText("um dois tres", 7), "um dois\ntres"); }

TEST(Encoding, Windows1252RoundTrip) {
    const std::string bytes = FromUtf8("Ação çé", TCodePage::CP1252);
    EXPECT_EQ(bytes, "A\xE7\xE3o \xE7\xE9");
    EXPECT_EQ(ToUtf8(bytes, TCodePage::CP1252), "Ação çé");
    EXPECT_EQ(Utf8ToAnsi("€"), "\x80");
    EXPECT_EQ(AnsiToUtf8("\x80\x93\x94"), "€“”");
    // A character the page lacks becomes a question mark, or the replacement passed by the caller.
    EXPECT_EQ(FromUtf8("ł", TCodePage::CP1252), "?");
    EXPECT_EQ(FromUtf8("ł", TCodePage::CP1252, '_'), "_");
    // Runs of plain ASCII around the accents, appended to what is there; a cut sequence at the end.
    std::string linha = "|C170|";
    AppendFromUtf8(linha, "PÃO DE AÇÚCAR 500G|\xC3", TCodePage::CP1252);
    // The literal is split after \xDA because a hex escape takes all hex digits that follow, and
    // the C and A of CAR are hex digits.
    EXPECT_EQ(linha, "|C170|P\xC3" "O DE A\xC7\xDA" "CAR 500G|?");
}

TEST(Encoding, DosCodePages) {
    EXPECT_EQ(FromUtf8("Ação çé", TCodePage::CP850), "A\x87\xC6o \x87\x82");
    EXPECT_EQ(ToUtf8("A\x87\xC6o \x87\x82", TCodePage::CP850), "Ação çé");
    EXPECT_EQ(FromUtf8("çéÇł", TCodePage::CP852), "\x87\x82\x80\x88");
    // This page has ł but neither ã nor €, so each of those becomes a single question mark,
    // whatever its length in UTF-8.
    EXPECT_EQ(FromUtf8("ã€", TCodePage::CP852), "??");
    EXPECT_EQ(FromUtf8("€", TCodePage::CP850), "?");
    // These two bytes would also be one valid UTF-8 character; the page given decides, and each
    // byte is read alone as a line-drawing character.
    EXPECT_EQ(ToUtf8("\xC4\xB3", TCodePage::CP850), "─│");
}

// Windows-1252 leaves a few byte values unassigned. They too must map to some character that
// converts back to the same byte, or a text read and saved again would change.
TEST(Encoding, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (TCodePage page : {TCodePage::CP1252, TCodePage::CP850, TCodePage::CP852}) {
        const std::string utf8 = ToUtf8(all, page);
        EXPECT_TRUE(IsValidUtf8(utf8));
        EXPECT_EQ(FromUtf8(utf8, page), all) << static_cast<int>(page);
    }
}

TEST(Encoding, OneBytePerCharacterAndBadInput) {
    EXPECT_EQ(OneBytePerChar("JOSÉ"), "JOS?");
    // Five characters in twelve bytes give five bytes, so columns counted in characters stay
    // aligned.
    EXPECT_EQ(OneBytePerChar("çã€😀a"), "????a");
    EXPECT_EQ(FromUtf8("é", TCodePage::ASCII7), "?");
    EXPECT_EQ(ToUtf8("a\xE9", TCodePage::ASCII7), "a?");
    EXPECT_EQ(FromUtf8("a\xC3", TCodePage::CP1252), "a?");  // cut sequence
    EXPECT_EQ(FromUtf8("\xC0\xAF", TCodePage::CP1252), "??");  // overlong form
    EXPECT_FALSE(IsValidUtf8("a\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_TRUE(IsValidUtf8("Ação"));
    EXPECT_EQ(FromUtf8("Ação", TCodePage::UTF8), "Ação");
}

}  // namespace

// The search for a run of bytes gives the place the plain search gives, from any start: at the
// start, inside and at the end of the text, none, an empty run, a start past the end.
TEST(Text, FindBytesGivesThePlaceOfThePlainSearch) {
    // The text ends in two closing tags; one pattern equals that ending plus one more character,
    // so it matches up to the last byte and must still be refused.
    const std::string texto = "<NFe xmlns=\"x\"><infNFe>a</infNFe><Signature></Signature></NFe></NFe>";
    for (const std::string_view sub : {"<NFe xmlns", "</NFe>", "<", "e>", "</NFe></NFe>!", "", "Signature>"})
        for (size_t de = 0; de <= texto.size() + 2; ++de) {
            SCOPED_TRACE(std::string(sub) + " de " + std::to_string(de));
            EXPECT_EQ(std::string_view(texto).find(sub, de), rtl::FindBytes(texto, sub, de));
        }
}

TEST(Text, FindPairGivesTheFirstPlaceOfTheByteAndAFollower) {
    // Long enough for whole blocks of sixteen and a tail; the pairs near the blocks' edges.
    std::string texto(70, 'a');
    // Later writes replace some of these marks: 15 becomes a tab and 16 a blank. The pairs left
    // begin at 14, 31, 47 and 68. Those at 31 and 47 straddle two blocks of sixteen, and the last
    // ends on the final byte.
    for (const size_t p : {0, 14, 15, 16, 31, 47, 68}) texto[p] = '>';
    for (const size_t p : {16, 32, 48, 69}) texto[p] = ' ';
    texto[15] = '\t';
    // The reference answer: the loop stops one short of the end because the last byte has no
    // follower and can never begin a pair.
    const auto simples = [&](char primeiro, std::string_view segundos, size_t de) {
        for (size_t p = de; p + 1 < texto.size(); ++p)
            if (texto[p] == primeiro && segundos.find(texto[p + 1]) != std::string_view::npos) return p;
        return std::string_view::npos;
    };
    // No > is followed by another one, so the last set must find nothing, and the set with a
    // matches just at 0.
    for (const std::string_view segundos : {" ", " \t", " \t\r\n", "a", ">"})
        for (size_t de = 0; de <= texto.size() + 1; ++de) {
            SCOPED_TRACE(std::string(segundos) + " de " + std::to_string(de));
            EXPECT_EQ(simples('>', segundos, de), rtl::FindPair(texto, '>', segundos, de));
        }
    EXPECT_EQ(std::string_view::npos, rtl::FindPair(texto, '>', "b"));
}
