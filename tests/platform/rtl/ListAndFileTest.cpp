/*
 * Exercises string lists, file helpers and path functions by comparing their results with fixed
 * expected values. The list tests run in memory, except the one that saves and loads, which shares
 * a fixture with the file tests; it gives every test its own new folder and deletes it afterwards.
 * File names are appended straight to that folder's text, so it has to end in a slash. Two tests
 * let a child process be killed in the middle of a rewrite, then look from the parent at what is
 * left on disk. The override of the application path outlives a single call, so the test that sets
 * it also clears it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

using Lines = std::vector<std::string>;

// gtest builds a new object per test, so dir is never shared between tests, and TearDown runs even
// when an assertion ended the test early.
class TempFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique ending, so the template
        // has to be a writable string, and tmpl holds the real folder name afterwards.
        std::string tmpl = (std::filesystem::temp_directory_path() / "rtltestXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// Name lookups ignore case until CaseSensitive is set. A line with no separator still counts as a
// line but has an empty name and an empty value, so index 2 answers "" to both questions.
TEST(StringList, NameValueLinesIgnoreCase) {
    TStringList l;
    l.Add("Porta=COM1");
    l.Add("Velocidade=9600");
    l.Add("sem separador");
    EXPECT_EQ(l.Values("PORTA"), "COM1");
    EXPECT_EQ(l.Values("nada"), "");
    EXPECT_EQ(l.IndexOfName("velocidade"), 1);
    EXPECT_EQ(l.Names(0), "Porta");
    EXPECT_EQ(l.Names(2), "");
    EXPECT_EQ(l.ValueFromIndex(1), "9600");
    EXPECT_EQ(l.ValueFromIndex(2), "");
    // The whole line is rewritten at its old index with the name as spelled in the call, which is
    // why Porta becomes porta and not just the value changes.
    l.SetValues("porta", "COM2");
    EXPECT_EQ(l[0], "porta=COM2");
    // A name that is not found is appended: three lines are there already, so the new one gets
    // index 3.
    l.SetValues("Novo", "1");
    EXPECT_EQ(l[3], "Novo=1");
    l.SetValues("VELOCIDADE", "");  // empty value removes the line
    EXPECT_EQ(l.Items(), (Lines{"porta=COM2", "sem separador", "Novo=1"}));
    EXPECT_EQ(l.IndexOf("SEM SEPARADOR"), 1);
    // The switch governs name lookup as well as IndexOf: the line now starts with porta, so PORTA
    // finds nothing.
    l.CaseSensitive = true;
    EXPECT_EQ(l.IndexOf("SEM SEPARADOR"), -1);
    EXPECT_EQ(l.Values("PORTA"), "");
}

// A CR LF pair is one break, and a lone LF or CR is one too. The break at the end closes the last
// line and does not open an empty one, so four breaks here give four lines. Text() ends every line
// with a break, the last included.
TEST(StringList, TextSplitsAtEveryLineBreak) {
    TStringList l;
    l.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(l.Items(), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\nd\r\n");
    // Breaks with nothing before them do count as lines: two leading pairs give two empty items
    // ahead of x.
    l.SetText("\r\n\r\nx");
    EXPECT_EQ(l.Items(), (Lines{"", "", "x"}));
    l.SetText("");
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(l.Text(), "");
    // LineBreak shapes what Text() writes; splitting still takes CR LF as one break, or an empty
    // line would appear between a and b.
    l.LineBreak = "\n";
    l.SetText("a\r\nb");
    EXPECT_EQ(l.Text(), "a\nb\n");
}

TEST(StringList, CommaTextQuoting) {
    TStringList l;
    l.Add("simples");
    l.Add("com espaço");
    l.Add("a,b");
    l.Add("aspas\"dentro");
    l.Add("");
    // An item is quoted when it holds a blank, a comma or a quote, and an inner quote is doubled.
    // The empty last item is written as nothing at all, leaving just the trailing comma, which
    // must read back as an item.
    EXPECT_EQ(l.CommaText(), "simples,\"com espaço\",\"a,b\",\"aspas\"\"dentro\",");
    TStringList back;
    back.SetCommaText(l.CommaText());
    EXPECT_EQ(back.Items(), (Lines{"simples", "com espaço", "a,b", "aspas\"dentro", ""}));
    // The blanks on either side of a comma belong to that separator, so "tres ," followed by a
    // quoted item yields no empty item in between.
    back.SetCommaText("um dois, tres ,\"q u\"");  // blanks separate too
    EXPECT_EQ(back.Items(), (Lines{"um", "dois", "tres", "q u"}));
    back.SetCommaText("a,,b,");
    EXPECT_EQ(back.Items(), (Lines{"a", "", "b", ""}));
    TStringList one;
    // A lone empty item has no comma to reveal it, so it is written as a pair of quotes instead of
    // an empty text.
    one.Add("");
    EXPECT_EQ(one.CommaText(), "\"\"");
}

TEST(StringList, DelimitedTextStrictAndCustom) {
    TStringList l;
    l.Delimiter = '|';
    l.StrictDelimiter = true;
    // With StrictDelimiter the bar alone separates: blanks stay inside the items, even at their
    // edges, while quotes still protect a bar. The closing bar adds an empty last item.
    l.SetDelimitedText("a b| c |\"x|y\"|");
    EXPECT_EQ(l.Items(), (Lines{"a b", " c ", "x|y", ""}));
    EXPECT_EQ(l.DelimitedText(), "a b| c |\"x|y\"|");
    l.QuoteChar = '\'';
    l.StrictDelimiter = false;
    // Without the strict rule a blank separates again, so c and d split, and on writing "a b"
    // needs quotes, now the single ones.
    l.SetDelimitedText("'a b'|c d");
    EXPECT_EQ(l.Items(), (Lines{"a b", "c", "d"}));
    EXPECT_EQ(l.DelimitedText(), "'a b'|c|d");
}

TEST(StringList, SortedWithDuplicateRules) {
    TStringList l;
    l.SetSorted(true);
    // Add answers with the index where the item landed, not the count. Abacate goes to 0 and
    // pushes banana to 1, which is the index the later BANANA gets back.
    EXPECT_EQ(l.Add("banana"), 0);
    EXPECT_EQ(l.Add("Abacate"), 0);
    EXPECT_EQ(l.Add("caju"), 2);
    EXPECT_EQ(l.Add("BANANA"), 1);  // dupIgnore: index of the one already there
    EXPECT_EQ(l.Items(), (Lines{"Abacate", "banana", "caju"}));
    int index = -1;
    EXPECT_TRUE(l.Find("CAJU", index));
    EXPECT_EQ(index, 2);
    // On a miss, index is still set, to the place where the text would be inserted: b sorts after
    // Abacate and before banana, hence 1.
    EXPECT_FALSE(l.Find("b", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(l.IndexOf("abacate"), 0);
    // A caller-chosen position could break the order that Find depends on, so a sorted list
    // refuses Insert.
    EXPECT_THROW(l.Insert(0, "x"), EListError);
    l.Duplicates = TDuplicates::dupError;
    EXPECT_THROW(l.Add("caju"), EListError);
    l.Duplicates = TDuplicates::dupAccept;
    l.Add("caju");
    EXPECT_EQ(l.Count(), 4);
    TStringList u;
    u.Add("c");
    u.Add("a");
    u.Add("b");
    // Turning sorting on also reorders the items already in the list, not just later additions.
    u.SetSorted(true);
    EXPECT_EQ(u.Items(), (Lines{"a", "b", "c"}));
}

TEST(StringList, IndexErrors) {
    TStringList l;
    l.Add("a");
    EXPECT_THROW(l[1], EListError);
    EXPECT_THROW(l.Delete(-1), EListError);
    EXPECT_THROW(l.Insert(3, "x"), EListError);
    try {
        // The message carries the index asked for, so the bad value can be read from the error.
        l[5];
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (5)");
    }
    l.Insert(0, "b");
    l.Exchange(0, 1);
    EXPECT_EQ(l.Items(), (Lines{"a", "b"}));
    // The list is its own source here: the two items must be added once each, giving four, without
    // the loop chasing the items it is appending.
    l.AddStrings(l);
    EXPECT_EQ(l.Count(), 4);
}

TEST_F(TempFolder, StringListSavesWithCodePageAndCrLf) {
    TStringList l;
    l.Add("Ação");
    l.Add("çé");
    l.SaveToFile(dir + "a.txt", TCodePage::CP1252);
    // Items are UTF-8 in memory, but each accented letter takes one byte on disk in this code
    // page, and every line, the last included, ends in CR LF.
    EXPECT_EQ(ReadFileBytes(dir + "a.txt"), "A\xE7\xE3o\r\n\xE7\xE9\r\n");
    TStringList back;
    back.LoadFromFile(dir + "a.txt", TCodePage::CP1252);
    EXPECT_EQ(back.Items(), l.Items());
    // The three leading bytes win over the code page passed to the load and are dropped from the
    // first item, which reads just "um".
    WriteFileBytes(dir + "bom.txt", "\xEF\xBB\xBFum\ndois");
    back.LoadFromFile(dir + "bom.txt", TCodePage::CP1252);  // a BOM means UTF-8
    EXPECT_EQ(back.Items(), (Lines{"um", "dois"}));
    EXPECT_THROW(back.LoadFromFile(dir + "missing.txt"), EInOutError);
}

TEST_F(TempFolder, FileHelpers) {
    EXPECT_FALSE(FileExists(dir + "x.txt"));
    // The length is passed explicitly because a string built from the bare literal would stop at
    // the null byte; the helpers must carry such bytes through unchanged.
    WriteFileBytes(dir + "x.txt", std::string("a\0b", 3));
    EXPECT_TRUE(FileExists(dir + "x.txt"));
    EXPECT_FALSE(FileExists(dir));
    EXPECT_TRUE(DirectoryExists(dir));
    EXPECT_EQ(FileSize(dir + "x.txt"), 3);
    EXPECT_EQ(FileSize(dir + "none"), -1);
    EXPECT_TRUE(CopyFile(dir + "x.txt", dir + "y.txt"));
    EXPECT_EQ(ReadFileBytes(dir + "y.txt"), std::string("a\0b", 3));
    WriteFileBytes(dir + "z.txt", "z");
    EXPECT_TRUE(RenameFile(dir + "z.txt", dir + "y.txt"));  // replaces
    EXPECT_EQ(ReadFileBytes(dir + "y.txt"), "z");
    EXPECT_TRUE(DeleteFile(dir + "y.txt"));
    EXPECT_FALSE(DeleteFile(dir + "y.txt"));
    EXPECT_TRUE(ForceDirectories(dir + "a/b/c/"));
    EXPECT_TRUE(DirectoryExists(dir + "a/b/c"));
    // Writing does not create missing folders; a caller has to run ForceDirectories first.
    EXPECT_THROW(WriteFileBytes(dir + "no/such/dir/f.txt", "x"), EInOutError);
    EXPECT_THROW(ReadFileBytes(dir + "a"), EInOutError);
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file();
    // Just x.txt is left: z.txt was renamed over y.txt, y.txt was deleted, and the folders are not
    // counted.
    EXPECT_EQ(entries, 1);
}

TEST_F(TempFolder, FileReadInPiecesOfAFixedBuffer) {
    std::string bytes(700001, '\0');
    // 251 is prime, so the pattern (0, 131, 11, ...) repeats only every 251 bytes, and a piece
    // lost, repeated or misplaced by any other distance changes the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    WriteFileBytes(dir + "g.bin", bytes);
    std::string back;
    std::vector<size_t> pieces;
    ReadFileInParts(dir + "g.bin", [&](std::string_view p) {
        back.append(p);
        pieces.push_back(p.size());
    });
    EXPECT_EQ(back, bytes);
    ASSERT_GT(pieces.size(), 1u);  // never the whole file at once
    // No later piece is larger than the first, as expected when one buffer of fixed size is
    // refilled.
    EXPECT_EQ(*std::max_element(pieces.begin(), pieces.end()), pieces.front());
    EXPECT_EQ(ReadFileBytes(dir + "g.bin"), bytes);
    EXPECT_THROW(ReadFileInParts(dir + "none", [](std::string_view) {}), EInOutError);
    EXPECT_THROW(ReadFileInParts(dir, [](std::string_view) {}), EInOutError);
    // A file without a size of its own is still read to its end.
    EXPECT_NE(ReadFileBytes("/proc/self/status").find("Name:"), std::string::npos);
}

// A range of one open file written at the position of another, by the kernel or, for an output it
// does not copy to (one opened for appending), through a buffer; a range past the end is refused.
TEST_F(TempFolder, RangeCopiedFromFileToFile) {
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 251);
    WriteFileBytes(dir + "origem.bin", bytes);
    const int origem = ::open((dir + "origem.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(origem, 0);
    // Neither the start, 1000, nor the length, 2097157 bytes, is a round block size, so the copy
    // has to deal with uneven ends.
    const int64_t de = 1000, quantos = 2 * 1024 * 1024 + 5;
    for (const int modo : {O_TRUNC, O_APPEND}) {
        const std::string nome = dir + (modo == O_TRUNC ? "novo.bin" : "acrescido.bin");
        const int destino = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | modo, 0644);
        ASSERT_GE(destino, 0);
        // The text before the range proves that the copy starts at the output's current position,
        // here 6; the text after it proves that the position has moved past the copied bytes.
        ASSERT_TRUE(WriteAll(destino, "INICIO"));
        ASSERT_TRUE(CopyFileRange(origem, de, quantos, destino)) << std::strerror(errno);
        ASSERT_TRUE(WriteAll(destino, "FIM"));
        ::close(destino);
        EXPECT_EQ(ReadFileBytes(nome), "INICIO" + bytes.substr(de, quantos) + "FIM") << nome;
    }
    const int destino = ::open((dir + "curto.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(destino, 0);
    errno = 0;
    // Ten bytes remain but twenty are asked for, so the call must fail instead of reporting a
    // short copy as done. errno is cleared first so that EIO can be credited to this call.
    EXPECT_FALSE(CopyFileRange(origem, static_cast<int64_t>(bytes.size()) - 10, 20, destino));
    EXPECT_EQ(errno, EIO);
    ::close(destino);
    ::close(origem);
}

TEST_F(TempFolder, RewriteKeepsThePermissions) {
    WriteFileBytes(dir + "p.txt", "1");
    chmod((dir + "p.txt").c_str(), 0600);
    WriteFileBytes(dir + "p.txt", "2");
    struct stat st{};
    ASSERT_EQ(stat((dir + "p.txt").c_str(), &st), 0);
    // st_mode also holds the file type, which the mask removes before the comparison.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A process killed halfway through rewriting a file leaves the old file whole.
// In place: a shorter content is padded to the old length, a longer one grows the file; a missing
// file or a folder is refused and left as it was.
TEST_F(TempFolder, OverwriteInPlacePadsAndRefusesWhatIsNoFile) {
    const std::string arq = dir + "memoria.txt";
    EXPECT_FALSE(OverwriteFileBytes(arq, "A=1\r\n", ' '));
    EXPECT_FALSE(FileExists(arq));
    WriteFileBytes(arq, "A=1\r\nB=22\r\n");
    ASSERT_TRUE(OverwriteFileBytes(arq, "C=3\r\n", ' '));
    // The old content had 11 bytes and the new has 5, so 6 fill bytes follow. The next write has
    // 14 bytes, more than 11, and needs no fill.
    EXPECT_EQ(ReadFileBytes(arq), "C=3\r\n      ");
    ASSERT_TRUE(OverwriteFileBytes(arq, "D=4444444444\r\n", ' '));
    EXPECT_EQ(ReadFileBytes(arq), "D=4444444444\r\n");
    EXPECT_FALSE(OverwriteFileBytes(dir, "x", ' '));
}

TEST_F(TempFolder, KilledWhileRewritingLeavesTheOldFile) {
    const std::string arq = dir + "fiscal.txt";
    WriteFileBytes(arq, "antigo\r\n");
    // EXPECT_EXIT runs the block in a child process, so the signal setting and the size limit do
    // not reach the tests that follow.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit lim{};  // the kernel ends the process when the write crosses 4 KiB
            lim.rlim_cur = lim.rlim_max = 4096;
            ::setrlimit(RLIMIT_FSIZE, &lim);
            WriteFileBytes(arq, std::string(1 << 20, 'x'));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(ReadFileBytes(arq), "antigo\r\n");
    // The temporary file the kill cut short goes; names that only look like it stay.
    const std::vector<std::string> ficam = {"fiscal.txt", "fiscal.txt.tmp", "fiscal.txt.tmpABCDEFG", "outro.txt.tmpABCDEF"};
    for (const auto& nome : ficam)
        if (nome != "fiscal.txt") WriteFileBytes(dir + nome, "x");
    // A leftover's name is the target's name, .tmp and exactly six characters, so the bare .tmp,
    // the seven-letter ending and the one belonging to another target stay. Unlike the cleanup
    // during a replace, this call does not wait for the leftover to age.
    EXPECT_EQ(RemoveCutReplaces(arq), 1);
    std::vector<std::string> restam;
    for (const auto& e : std::filesystem::directory_iterator(dir)) restam.push_back(e.path().filename().string());
    // Directory order is unspecified; ficam is already written in sorted order, so sorting this
    // side is enough to compare them.
    std::sort(restam.begin(), restam.end());
    EXPECT_EQ(restam, ficam);
    WriteFileBytes(arq, "novo");
    EXPECT_EQ(ReadFileBytes(arq), "novo");
}

// What a killed replace left goes with the next replace of the same file, once it is a
// couple of seconds old; a temporary file a replace under way holds stays.
TEST_F(TempFolder, TheNextReplaceRemovesWhatAKilledOneLeft) {
    const std::string arq = dir + "config.ini";
    WriteFileBytes(arq, "antigo\r\n");
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit lim{};
            lim.rlim_cur = lim.rlim_max = 4096;
            ::setrlimit(RLIMIT_FSIZE, &lim);
            WriteFileBytes(arq, std::string(1 << 20, 'x'));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    // Lists the full paths whose file name begins with the temporary prefix; rfind with position 0
    // tests just the beginning. It reads the folder anew on every call, so it shows the state
    // after each step.
    const auto temporarios = [&]() {
        std::vector<std::string> nomes;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind("config.ini.tmp", 0) == 0) nomes.push_back(e.path().string());
        return nomes;
    };
    const std::vector<std::string> deixados = temporarios();
    ASSERT_EQ(deixados.size(), 1u);
    // A replace under way (its file just made and locked) beside the one left.
    const std::string emCurso = arq + ".tmpEMCURS";
    // The ending has six letters, so the name fits the pattern the cleanup looks for and nothing
    // but the lock can spare it.
    WriteFileBytes(emCurso, "parcial");
    const int fd = ::open(emCurso.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The lock lives as long as this open file, so fd stays open until the test wants the file to
    // count as abandoned.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Fresh leftovers stay (a replace may have made its file and not yet locked it) ...
    WriteFileBytes(arq, "novo");
    EXPECT_EQ(temporarios().size(), 2u);
    // ... older ones go.
    for (const std::string& t : {deixados[0], emCurso})
        std::filesystem::last_write_time(t, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
    WriteFileBytes(arq, "novo2");
    // Both files were set ten seconds back, so age alone would condemn both; the held lock is what
    // keeps this one.
    EXPECT_EQ(temporarios(), (std::vector<std::string>{emCurso}));
    EXPECT_EQ(ReadFileBytes(arq), "novo2");
    ::close(fd);
    // Closing fd released the lock, so the same file now counts as a leftover.
    EXPECT_EQ(RemoveCutReplaces(arq), 1);
    EXPECT_TRUE(temporarios().empty());
}

TEST(Paths, NamesAndMasks) {
    EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractFileName("c.txt"), "c.txt");
    // The dot of a folder name is no extension: the search stays within the last path component,
    // and ChangeFileExt appends when that component has none.
    EXPECT_EQ(ExtractFileExt("/a/b.d/c.txt"), ".txt");
    EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/c.txt", ".xml"), "/a/c.xml");
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".xml"), "/a.b/c.xml");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    EXPECT_EQ(NativePath("Dados\\DADOS.GDB"), "Dados/DADOS.GDB");
    EXPECT_EQ(PathDelim(), '/');
    EXPECT_TRUE(MatchesMask("nota.TXT", "*.txt"));
    EXPECT_TRUE(MatchesMask("BE01.001", "BE??.*"));
    // Each question mark takes exactly one character: in BE1.001 the second one takes the dot, and
    // the mask's own dot then meets a 0.
    EXPECT_FALSE(MatchesMask("BE1.001", "BE??.*"));
    // This mask also accepts a name without a dot.
    EXPECT_TRUE(MatchesMask("a", "*.*"));
    EXPECT_TRUE(MatchesMask("x5", "x[0-9]"));
    EXPECT_FALSE(MatchesMask("xa", "x[0-9]"));
}

TEST(Paths, ApplicationPath) {
    EXPECT_FALSE(ApplicationExeName().empty());
    EXPECT_EQ(ApplicationPath(), ExtractFilePath(ApplicationExeName()));
    SetApplicationPath("/opt/quendor");
    EXPECT_EQ(ApplicationPath(), "/opt/quendor/");
    // An empty path drops the override and brings back the executable's folder, leaving no changed
    // state for other tests.
    SetApplicationPath("");
    EXPECT_EQ(ApplicationPath(), ExtractFilePath(ApplicationExeName()));
    EXPECT_EQ(GetTempDir().back(), '/');
}

}  // namespace
