/*
 * Checks the INI classes from text in memory through to the bytes on disk. The MemIni tests load
 * text with SetText or start empty, then read, write and erase by section and key, and compare
 * typed values or the whole GetText. Two of them use 64000 sections or keys to exercise lookup at
 * size. The IniFolder tests work on real files in a folder of their own and show the main
 * difference between the classes: TIniFile saves on each write, TMemIniFile waits for UpdateFile.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

using namespace ini;

namespace {

using Lines = std::vector<std::string>;

// Gives each test a fresh folder and removes it with its contents afterwards, so a test can count
// the files it left behind.
class IniFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer; tmpl then
        // holds the real folder name.
        std::string tmpl = (std::filesystem::temp_directory_path() / "initestXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        // The slash at the end lets the tests append a bare file name to dir.
        dir = tmpl + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// One text with the awkward forms together: blanks around the equals sign, a decimal comma, a
// hexadecimal number, an empty value, quoted blanks, comments and a backslash in a path. The tests
// below rely on the exact order of its lines.
const char* kSample =
    "; configuração do caixa\r\n"
    "[ECF]\r\n"
    "Porta = COM1\r\n"
    "Velocidade=9600\r\n"
    "Ativo=1\r\n"
    "Taxa=1,5\r\n"
    "Hex=0x1F\r\n"
    "Vazio=\r\n"
    "Citado=\"  com espaços  \"\r\n"
    "\r\n"
    "[Banco]\r\n"
    "; comentário\r\n"
    "Caminho=Dados\\DADOS.GDB\r\n"
    "Data=05/03/2026\r\n"
    "Momento=05/03/2026 14:07:09\r\n"
    "Hora=14:07\r\n";

TEST(MemIni, TypedReadsWithDefaults) {
    TMemIniFile f;
    f.SetText(kSample);
    EXPECT_EQ(f.ReadString("ecf", "PORTA", "x"), "COM1");
    EXPECT_EQ(f.ReadString("ECF", "Nada", "padrão"), "padrão");
    EXPECT_EQ(f.ReadString("Nenhuma", "Porta", "d"), "d");
    EXPECT_EQ(f.ReadString("ECF", "Vazio", "d"), "");  // present but empty
    // The quotes are dropped and the blanks inside them are kept.
    EXPECT_EQ(f.ReadString("ECF", "Citado", ""), "  com espaços  ");
    EXPECT_EQ(f.ReadInteger("ECF", "Velocidade", 0), 9600);
    // 0x1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(f.ReadInteger("ECF", "Hex", 0), 31);
    // COM1 is present but is not a number, so the default comes back just as for a missing key.
    // ReadFloat and ReadDate below follow the same rule.
    EXPECT_EQ(f.ReadInteger("ECF", "Porta", -1), -1);
    EXPECT_DOUBLE_EQ(f.ReadFloat("ECF", "Taxa", 0), 1.5);
    EXPECT_DOUBLE_EQ(f.ReadFloat("ECF", "Porta", 2.5), 2.5);
    EXPECT_TRUE(f.ReadBool("ECF", "Ativo", false));
    EXPECT_TRUE(f.ReadBool("ECF", "Nada", true));
    EXPECT_FALSE(f.ReadBool("ECF", "Nada", false));
    EXPECT_EQ(f.ReadString("Banco", "Caminho", ""), "Dados\\DADOS.GDB");
    EXPECT_EQ(f.ReadDate("Banco", "Data", 0), rtl::EncodeDate(2026, 3, 5));
    EXPECT_NEAR(f.ReadDateTime("Banco", "Momento", 0), rtl::EncodeDateTime(2026, 3, 5, 14, 7, 9, 0), 1e-9);
    // The stored 14:07 has no seconds, and they are read as zero.
    EXPECT_NEAR(f.ReadTime("Banco", "Hora", 0), rtl::EncodeTime(14, 7, 0, 0), 1e-12);
    EXPECT_EQ(f.ReadDate("Banco", "Caminho", 7), 7);
}

TEST(MemIni, FloatsFollowTheProcessFormat) {
    TMemIniFile f;
    f.SetText("[A]\r\nPonto=1.5\r\n");
    // The decimal separator is a comma here, so 1.5 with a point does not parse and the default -1
    // is returned.
    EXPECT_DOUBLE_EQ(f.ReadFloat("A", "Ponto", -1), -1);
    rtl::TFormatSettings dot;
    dot.DecimalSeparator = '.';
    rtl::FormatSettingsScope scope(dot);
    // The text was not loaded again, so the separator is consulted at each read and not fixed by
    // SetText.
    EXPECT_DOUBLE_EQ(f.ReadFloat("A", "Ponto", -1), 1.5);
}

TEST(MemIni, ListsAndExistence) {
    TMemIniFile f;
    f.SetText(kSample);
    rtl::TStringList l;
    f.ReadSections(l);
    // Names come back in file order with their stored spelling, and the comment lines are not
    // listed.
    EXPECT_EQ(l.Items(), (Lines{"ECF", "Banco"}));
    f.ReadSection("banco", l);
    EXPECT_EQ(l.Items(), (Lines{"Caminho", "Data", "Momento", "Hora"}));
    f.ReadSectionValues("BANCO", l);
    // This call fills the list with whole name=value lines, where ReadSection gave the names
    // alone.
    EXPECT_EQ(l[0], "Caminho=Dados\\DADOS.GDB");
    EXPECT_EQ(l.Values("hora"), "14:07");
    EXPECT_TRUE(f.SectionExists("eCf"));
    EXPECT_FALSE(f.SectionExists("X"));
    // A key with an empty value still exists, which ReadString with an empty default could not
    // tell from a missing one.
    EXPECT_TRUE(f.ValueExists("ECF", "vazio"));
    EXPECT_FALSE(f.ValueExists("ECF", "Nada"));
    // The list still holds the lines of Banco, so a count of zero shows that an unknown section
    // clears it.
    f.ReadSection("Nenhuma", l);
    EXPECT_EQ(l.Count(), 0);
}

TEST(MemIni, WritesEraseAndText) {
    TMemIniFile f;
    f.SetText(kSample);
    f.WriteString("ecf", "porta", "COM3");  // replaces, keeps the stored name
    f.WriteInteger("Novo", "N", 42);
    f.WriteFloat("Novo", "F", 10.5);
    f.WriteBool("Novo", "B", true);
    f.WriteDate("Novo", "D", rtl::EncodeDate(2026, 3, 5));
    f.WriteDateTime("Novo", "DT", rtl::EncodeDateTime(2026, 3, 5, 8, 0, 1, 0));
    f.WriteTime("Novo", "T", rtl::EncodeTime(8, 0, 1, 0));
    EXPECT_EQ(f.ReadString("ECF", "Porta", ""), "COM3");
    f.DeleteKey("ECF", "VELOCIDADE");
    EXPECT_FALSE(f.ValueExists("ECF", "Velocidade"));
    f.EraseSection("BANCO");
    EXPECT_FALSE(f.SectionExists("Banco"));
    // The full text pins the layout: the leading comment stays, sections are parted by one blank
    // line, and the new section goes last. The comment inside Banco left with its section. Porta
    // lost the blanks around its equals sign when rewritten, 10.5 is stored as 10,5 and true as 1.
    EXPECT_EQ(f.GetText(),
              "; configuração do caixa\r\n"
              "\r\n"
              "[ECF]\r\n"
              "Porta=COM3\r\n"
              "Ativo=1\r\n"
              "Taxa=1,5\r\n"
              "Hex=0x1F\r\n"
              "Vazio=\r\n"
              "Citado=\"  com espaços  \"\r\n"
              "\r\n"
              "[Novo]\r\n"
              "N=42\r\n"
              "F=10,5\r\n"
              "B=1\r\n"
              "D=05/03/2026\r\n"
              "DT=05/03/2026 08:00:01\r\n"
              "T=08:00:01\r\n");
    f.UpdateFile();  // no file name: nothing to write
}

TEST(MemIni, RepeatedSectionsAndKeys) {
    TMemIniFile f;
    f.SetText("[A]\nk=1\nk=2\n[B]\nx=1\n[a]\nj=3\n");
    EXPECT_EQ(f.ReadString("A", "k", ""), "1");  // the first one
    EXPECT_EQ(f.ReadString("A", "j", ""), "3");  // repeated sections are one
    rtl::TStringList l;
    f.ReadSections(l);
    // The second [a] adds no entry; the section keeps the place and spelling of its first
    // appearance.
    EXPECT_EQ(l.Items(), (Lines{"A", "B"}));
}

// A file of tens of thousands of sections (a settings file grown by a tool, or someone
// else's): every section is found by its name in any case, a repeated one is still one, and
// after an erase the others are still found where they are.
TEST(MemIni, ManySectionsAreAllFoundAfterRepeatsAndErases) {
    const int n = 64000;
    std::string texto;
    for (int i = 0; i < n; ++i) texto += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    // Differs from [S17] only in case, so its key must join the section already there, far above
    // it.
    texto += "[s17]\r\nj=repetida\r\n";
    TMemIniFile f;
    f.SetText(texto);
    // Steps of 997 sample 65 sections spread from S0 to S63808. The default -1 can't equal an
    // expected value, so a missed lookup shows up.
    for (int i = 0; i < n; i += 997) EXPECT_EQ(f.ReadInteger("s" + std::to_string(i), "K", -1), i) << i;
    EXPECT_EQ(f.ReadString("S17", "j", ""), "repetida");
    rtl::TStringList l;
    f.ReadSections(l);
    // Exactly n and not n + 1, since the repeated s17 was merged.
    EXPECT_EQ(l.Count(), n);
    f.EraseSection("S5");
    EXPECT_FALSE(f.SectionExists("S5"));
    // The neighbour and the last section both stand after the erased one, so a lookup that
    // remembers positions must still be right once they shift.
    EXPECT_EQ(f.ReadInteger("S6", "k", -1), 6);
    EXPECT_EQ(f.ReadInteger("S63999", "k", -1), 63999);
    f.WriteString("S5", "k", "nova");  // comes back at the end
    f.ReadSections(l);
    EXPECT_EQ(l.Items().back(), "S5");
    EXPECT_EQ(f.ReadString("s5", "k", ""), "nova");
}

// One section of tens of thousands of keys: each is written and read back one by one in a
// time that does not grow with the section (a walk of its lines took 17 s for these), the
// first of a repeated key is the one found, and after a delete the next one of the name.
TEST(MemIni, ManyKeysOfOneSectionAreFoundInTimeIndependentOfItsSize) {
    const int n = 64000;
    TMemIniFile f;
    // A steady clock is not moved by changes to the system time.
    const auto inicio = std::chrono::steady_clock::now();
    // The timed part makes 64000 writes, 64000 reads, then 32000 of each, 192000 calls in all. The
    // limit of 5 seconds allows about 26 microseconds per call, creating new keys included.
    for (int i = 0; i < n; ++i) f.WriteInteger("Dados", "Chave" + std::to_string(i), i);
    for (int i = 0; i < n; ++i) ASSERT_EQ(f.ReadInteger("DADOS", "chave" + std::to_string(i), -1), i) << i;
    for (int i = 0; i < n; i += 2) f.WriteInteger("Dados", "Chave" + std::to_string(i), -i);
    // The expected values are zero or negative, so the default 1 reveals a key that was not found.
    for (int i = 0; i < n; i += 2) ASSERT_EQ(f.ReadInteger("Dados", "Chave" + std::to_string(i), 1), -i) << i;
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    EXPECT_LT(segundos, 5.0);
    rtl::TStringList l;
    f.ReadSection("Dados", l);
    // Rewriting half of the keys replaced their lines and added none.
    EXPECT_EQ(l.Count(), n);

    f.SetText("[A]\nk=1\nj=2\nk=3\n");
    // Removes the first k line only; the later k=3 then becomes the one found.
    f.DeleteKey("A", "K");
    EXPECT_EQ(f.ReadString("A", "k", ""), "3");
    EXPECT_EQ(f.ReadString("A", "j", ""), "2");
    // Replaces the remaining k line where it stands, after j. The text was loaded with bare line
    // feeds and is given back with CR LF.
    f.WriteString("A", "k", "4");
    EXPECT_EQ(f.GetText(), "[A]\r\nj=2\r\nk=4\r\n");
    f.DeleteKey("A", "k");
    EXPECT_FALSE(f.ValueExists("A", "k"));
    // No k line is left now, so this must append a new one and not reuse the place of the deleted
    // line.
    f.WriteString("A", "k", "5");
    EXPECT_EQ(f.GetText(), "[A]\r\nj=2\r\nk=5\r\n");
}

// Sections and keys are the same name in any letter case (accented ones too)
// and with blanks around them; a name one letter longer or shorter is another.
TEST(MemIni, NamesMatchWithoutCaseOrBlanks) {
    TMemIniFile f("");
    f.WriteString("Seção", "Preço Unitário", "1");
    f.WriteString("GERAL", "INDICE_TRANSF_MESA", "2");
    // The mark ? is both the default passed to ReadString and the value expected from rows that
    // must not match. Secao fails against Seção because letter case is ignored but accents are
    // not.
    const struct {
        const char* secao;
        const char* chave;
        const char* valor;
    } casos[] = {
        {"Seção", "Preço Unitário", "1"},   {"SEÇÃO", "PREÇO UNITÁRIO", "1"}, {" seção ", "\tpreço unitário ", "1"},
        {"Secao", "Preço Unitário", "?"},   {"Seção", "Preço Unitári", "?"},  {"Seção", "Preço Unitárioo", "?"},
        {"geral", "indice_transf_mesa", "2"}, {"GERAL ", " Indice_Transf_Mesa", "2"}, {"GERAL", "INDICE_TRANSF_MES", "?"},
        {"GERA", "INDICE_TRANSF_MESA", "?"}, {"GERAL", "ÍNDICE_TRANSF_MESA", "?"},
    };
    for (const auto& c : casos) EXPECT_EQ(f.ReadString(c.secao, c.chave, "?"), c.valor) << c.secao << "/" << c.chave;
    // A write under another spelling changes the one line.
    f.WriteString(" geral", "Indice_Transf_Mesa ", "3");
    f.WriteString("SEÇÃO", "PREÇO UNITÁRIO", "4");
    // The lines keep the spelling of the first write; later writes change only the value.
    EXPECT_EQ(f.GetText(), "[Seção]\r\nPreço Unitário=4\r\n\r\n[GERAL]\r\nINDICE_TRANSF_MESA=3\r\n");
}

TEST_F(IniFolder, IniFileWritesThroughAtOnce) {
    const std::string path = dir + "Quendor.ini";
    {
        TIniFile f(path);
        f.WriteString("Geral", "Empresa", "Posto São João");
        f.WriteInteger("Geral", "Caixa", 3);
    }
    // The file was saved in a single-byte code page, where ã is the one byte E3, although the
    // strings in the program are UTF-8.
    EXPECT_EQ(rtl::ReadFileBytes(path), "[Geral]\r\nEmpresa=Posto S\xE3o Jo\xE3o\r\nCaixa=3\r\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("GERAL", "empresa", ""), "Posto São João");
    EXPECT_EQ(again.FileName(), path);
    // Every write reaches the disk at once.
    again.WriteBool("Geral", "Ativo", false);
    // The object again is still alive, so the value read here was saved by the write itself and
    // not on destruction.
    TMemIniFile reread(path);
    EXPECT_FALSE(reread.ReadBool("Geral", "Ativo", true));
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);  // no temporary left
}

TEST_F(IniFolder, MemIniFileWritesOnUpdate) {
    const std::string path = dir + "mem.ini";
    TMemIniFile f(path, rtl::TCodePage::UTF8);
    f.WriteString("S", "K", "Ação");
    // The write so far lives in memory only; the file appears with UpdateFile.
    EXPECT_FALSE(rtl::FileExists(path));
    f.UpdateFile();
    EXPECT_EQ(rtl::ReadFileBytes(path), "[S]\r\nK=Ação\r\n");
    TMemIniFile g(path, rtl::TCodePage::UTF8);
    EXPECT_EQ(g.ReadString("s", "k", ""), "Ação");
}

TEST_F(IniFolder, MissingFileIsEmptyAndUnwritableFolderRaises) {
    TMemIniFile f(dir + "none.ini");
    EXPECT_EQ(f.ReadInteger("A", "B", 5), 5);
    // Opening a path whose folder does not exist raises nothing. The error comes with the first
    // write, which needs to create the file.
    TIniFile bad(dir + "no/such/folder/x.ini");
    EXPECT_THROW(bad.WriteString("A", "B", "C"), rtl::EInOutError);
}

TEST_F(IniFolder, Utf8ByteOrderMarkIsHonoured) {
    // No code page is given when the file is opened, so the three leading bytes alone select
    // UTF-8. They must also be skipped, or the first line would not be read as section S.
    rtl::WriteFileBytes(dir + "bom.ini", "\xEF\xBB\xBF[S]\r\nK=çã\r\n");
    TIniFile f(dir + "bom.ini");
    EXPECT_EQ(f.ReadString("S", "K", ""), "çã");
}

}  // namespace
