// Finding the formatting tags in a text and handing each to the translation callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioTagProcessor.h"
#include "platform/rtl/Classes.h"

using namespace ecf;

namespace {

class TagProcessor : public ::testing::Test {
protected:
    void SetUp() override {
        tp.OnTraduzirTag = [this](const std::string& tag, std::string& r) {
            tags.push_back(tag);
            r = tag == "<n>" ? "{N}" : tag == "</n>" ? "{/N}" : tag == "</linha_dupla>" ? "====" : "";
        };
        tp.OnTraduzirTagBloco = [this](const std::string& tag, const std::string& conteudo, std::string& r) {
            blocos.push_back(tag + conteudo);
            r = "[" + tag + ":" + conteudo + "]";
        };
    }
    TBrioTagProcessor tp;
    std::vector<std::string> tags, blocos;
};

TEST_F(TagProcessor, TranslatesEachTagInAnyCase) {
    struct Caso {
        const char *entrada, *saida;
    } casos[] = {
        {"<n>Total</N>", "{N}Total{/N}"},
        {"a</LINHA_DUPLA>b", "a====b"},
        {"<e>sem codigo</e>", "sem codigo"},       // no translation: the tag disappears
        {"1 < 2 e 3 > 2 <x> <n", "1 < 2 e 3 > 2 <x> <n"},  // not tags: kept as text
        {"<<n>>", "<{N}>"},
        {"<ce>Loja</CE>!", "[<ce>:Loja]!"},
        {"<ean13>789</ean13><qrcode>http://x?a=<n></qrcode>", "[<ean13>:789][<qrcode>:http://x?a=<n>]"},
        {"<ad>A<n>B</n></ad>", "[<ad>:A{N}B{/N}]"},  // formatting inside an aligned text
        {"<ce>sem fim", "sem fim"},                     // an unclosed block loses its opening tag
        {"fim</ce>", "fim"},                            // a stray closing tag of a block goes
        {"", ""},
    };
    for (const auto& k : casos) EXPECT_EQ(tp.DecodificarTagsFormatacao(k.entrada), k.saida) << k.entrada;
    // The callbacks see the tag names in lower case.
    EXPECT_EQ(tags.front(), "<n>");
    EXPECT_EQ(blocos.front(), "<ce>Loja");
}

TEST_F(TagProcessor, WithoutCallbacksTagsGoAndBlocksKeepTheirText) {
    TBrioTagProcessor semTraducao;
    EXPECT_EQ(semTraducao.DecodificarTagsFormatacao("<n>A</n><ce>B</ce>\x1b"), "AB\x1b");
}

TEST(TagProcessorLista, TheVocabularyInItsOrderWithHelp) {
    TBrioTagProcessor tp;
    rtl::TStringList l;
    tp.RetornarTags(l);
    ASSERT_EQ(l.Count(), 33);
    EXPECT_EQ(l[0], "<e> - Liga Expandido");
    EXPECT_EQ(l[32], "<qrcode> - Cod.Barras QrCode");
    tp.RetornarTags(l, false);
    EXPECT_EQ(l[13], "</pular_linhas>");
    ASSERT_NE(tp.AchaTag("<CODE128C>"), nullptr);
    EXPECT_TRUE(tp.AchaTag("<code128c>")->EhBloco);
    EXPECT_EQ(tp.AchaTag("<ae>")->Grupo, TBrioTagGrupo::tgAlinhamento);
    EXPECT_EQ(tp.AchaTag("</linha_simples>")->Grupo, TBrioTagGrupo::tgLinha);
    EXPECT_EQ(tp.AchaTag("<xyz>"), nullptr);
}

}  // namespace
