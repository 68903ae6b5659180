// Formatting and bar-code tags of the Bematech printers.
#include <gtest/gtest.h>

#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/BematechTestSupport.h"

using bematechtest::Componente;
using bematechtest::ESC;

TEST(BematechTags, FormattingTags) {
    // The end-underline sequence ends in a zero byte, so it is built with an explicit length of 3;
    // taken from a plain literal it would stop after two bytes.
    const std::pair<std::string, std::string> casos[] = {
        {"<e>", "\x0e"},        {"</e>", "\x14"},       {"<n>", "\x1b\x45"},
        {"</n>", "\x1b\x46"},   {"<s>", "\x1b\x2d\x01"}, {"</s>", std::string("\x1b\x2d\x00", 3)},
        {"<c>", "\x1b\x0f"},    {"</c>", "\x12"},       {"<i>", "\x1b\x34"},
        {"</i>", "\x1b\x35"},   {"<b>", ""},            {"", ""}};
    for (const auto& [tag, bytes] : casos) EXPECT_EQ(ecf::TraduzirTagBematech(tag), bytes) << tag;
}

TEST(BematechTags, BarCodeBlocks) {
    // Two settings lie beyond what is sent: width 7 goes out as 4 and height 300 as FFh. The
    // margin 0x0102 goes low byte first, as 02h 01h, and "123456" gains zeros on the left up to
    // the minimum length of 12.
    ecf::TBrioECFConfigBarras cfg;
    cfg.MostrarCodigo = false;
    cfg.LarguraLinha = 7;
    cfg.Altura = 300;
    cfg.Margem = 0x0102;
    EXPECT_EQ(ecf::MontaCodBarras('C', "123456", 12, &cfg),
              std::string("\x1dw\x04\x1dh\xff\x1dk\x84\x02\x01\x1dH\x00\x1dk" "C\x0c" "000000123456", 30));
    EXPECT_EQ(ecf::AdicionaAsteriscos(" ABC "), "*ABC*");
    EXPECT_EQ(ecf::AdicionaAsteriscos("*ABC*"), "*ABC*");

    Componente novo;  // six-digit firmware
    auto& d = novo.Driver();
    const std::string ean = d.TraduzirTagBloco("<ean13>", "123456");
    EXPECT_EQ(ean.substr(ean.size() - 13), "\x0c" "000000123456");
    EXPECT_EQ(ean.substr(0, 3), "\x1dw\x02");  // default width 2, height 50
    EXPECT_EQ(ean.substr(3, 3), "\x1dh\x32");
    const std::string c39 = d.TraduzirTagBloco("<code39>", "ABC");
    // The length byte is 5 because the two asterisks count along with the three letters.
    EXPECT_EQ(c39.substr(c39.size() - 7), "E\x05*ABC*");
    EXPECT_EQ(d.TraduzirTagBloco("<outra>", "texto"), "texto");
    EXPECT_EQ(d.TraduzirTag("<n>"), "\x1b\x45");

    // This firmware yields nothing at all for code39 and codabar, not even the plain text, while
    // code128 still works.
    Componente antigo(ESC("010310"));  // firmware 0310
    EXPECT_EQ(antigo.Driver().TraduzirTagBloco("<code39>", "ABC"), "");
    EXPECT_EQ(antigo.Driver().TraduzirTagBloco("<codabar>", "A1"), "");
    const std::string c128 = antigo.Driver().TraduzirTagBloco("<code128>", "XYZ");
    EXPECT_EQ(c128.substr(c128.size() - 5), "I\x03XYZ");
}
