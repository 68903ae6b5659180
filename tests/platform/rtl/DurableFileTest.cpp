#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/rtl/DurableFile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

class DurableFile : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "durableXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
        arq = dir + "memoria.ini";
        lado = dir + "memoria.mem";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // What a power cut leaves when the last replacements never reached the
    // disk: the file as it was long before, with its old time.
    void Perdido(const std::string& conteudo, const std::string& caminho = {}) {
        const std::string p = caminho.empty() ? arq : caminho;
        std::filesystem::remove_all(p);
        std::ofstream(p, std::ios::binary) << conteudo;
        const timespec t[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
    }
    // The file changed by someone else after the last write.
    void MudadoDepois(const std::string& conteudo) {
        std::ofstream(arq, std::ios::binary | std::ios::trunc) << conteudo;
        timespec t[2];
        ::clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec += 5;
        t[1] = t[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, arq.c_str(), t, 0), 0);
    }
    // Spoils one byte of a slot's content (slot 0 or 1), as a torn write would.
    void Estraga(int slot) {
        const int64_t metade = FileSize(lado) / 2;
        const int fd = ::open(lado.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        char c = 0;
        ASSERT_EQ(::pread(fd, &c, 1, metade * slot + 40), 1);
        c ^= 0x5A;
        ASSERT_EQ(::pwrite(fd, &c, 1, metade * slot + 40), 1);
        ::close(fd);
    }
    std::string dir, arq, lado;
};

TEST_F(DurableFile, WritesTheFileAndPutsBackWhatAPowerCutLost) {
    {
        TDurableFile f(arq, lado);
        f.Write("[Variaveis]\r\nCOO=1\r\n");
        f.Write("[Variaveis]\r\nCOO=2\r\n");
        EXPECT_EQ(ReadFileBytes(arq), "[Variaveis]\r\nCOO=2\r\n");
        EXPECT_FALSE(f.Recupera()) << "nothing was lost";
    }
    Perdido("[Variaveis]\r\nCOO=1\r\n");
    TDurableFile depois(arq, lado);
    EXPECT_TRUE(depois.Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "[Variaveis]\r\nCOO=2\r\n");
    // Writing goes on after the restart, into the other slot.
    depois.Write("[Variaveis]\r\nCOO=3\r\n");
    Perdido("[Variaveis]\r\nCOO=2\r\n");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "[Variaveis]\r\nCOO=3\r\n");
    // No temporary file is left behind: the file and its side file only.
    int arquivos = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) arquivos += e.is_regular_file();
    EXPECT_EQ(arquivos, 2);
}

TEST_F(DurableFile, WhatOthersDidToTheFileStands) {
    TDurableFile f(arq, lado);
    f.Write("A");
    f.Write("B");
    MudadoDepois("editado");
    EXPECT_FALSE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "editado");

    // A file renamed in place whose data never reached the disk before a power
    // cut: empty, or zeros where its data should be.
    for (const std::string& vazio : {std::string(), std::string(7, '\0')}) {
        MudadoDepois(vazio);
        EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
        EXPECT_EQ(ReadFileBytes(arq), "B");
    }

    std::filesystem::remove(arq);  // taken away: not brought back
    EXPECT_FALSE(TDurableFile(arq, lado).Recupera());
    EXPECT_FALSE(FileExists(arq));

    std::filesystem::create_directory(arq);  // no longer a file
    EXPECT_FALSE(TDurableFile(arq, lado).Recupera());
    EXPECT_TRUE(DirectoryExists(arq));
}

TEST_F(DurableFile, ATornSlotGivesThePreviousContent) {
    TDurableFile f(arq, lado);
    f.Write("primeiro");  // slot 0
    f.Write("segundo");   // slot 1
    f.Close();
    Estraga(1);
    Perdido("zero");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "primeiro");
    // Both spoiled: nothing to put back, the file is left as it is.
    Estraga(0);
    Perdido("zero");
    EXPECT_FALSE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "zero");
    // The next write after a spoiled side file still lands and is kept.
    TDurableFile g(arq, lado);
    g.Write("terceiro");
    Perdido("zero");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "terceiro");
}

TEST_F(DurableFile, AFailedReplaceIsNeverBroughtBack) {
    TDurableFile f(arq, lado);
    f.Write("A");
    f.Write("B");
    std::filesystem::remove(arq);
    std::filesystem::create_directory(arq);  // the rename over it fails
    EXPECT_THROW(f.Write("C"), EInOutError);
    std::filesystem::remove(arq);
    Perdido("X");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "B");
    // The failed slot is taken again by the next write.
    f.Write("D");
    Perdido("X");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "D");
}

TEST_F(DurableFile, ACleanStopLeavesNothingToBringBack) {
    TDurableFile f(arq, lado);
    f.Write("A");
    f.Write("B");
    f.Encerra();
    EXPECT_EQ(ReadFileBytes(arq), "B");
    Perdido("mudado com o programa parado");
    EXPECT_FALSE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "mudado com o programa parado");
    // Writing after a clean stop works as from the start.
    f.Write("C");
    Perdido("X");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), "C");
}

TEST_F(DurableFile, ContentGrowingPastItsSlotGetsALargerSideFile) {
    TDurableFile f(arq, lado);
    f.Write("pequeno");
    const int64_t antes = FileSize(lado);
    const std::string grande(3 * antes, 'g');
    f.Write(grande);
    EXPECT_GT(FileSize(lado), 2 * static_cast<int64_t>(grande.size()));
    EXPECT_EQ(ReadFileBytes(arq), grande);
    Perdido("pequeno");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), grande);
    f.Write("menor");
    f.Write(grande + "h");
    Perdido("X");
    EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
    EXPECT_EQ(ReadFileBytes(arq), grande + "h");
}

// The file is written over itself: a write cut short leaves bytes of the new
// content and of the old one, with a new time, and the newest is put back.
TEST_F(DurableFile, AWriteOverTheFileCutShortIsPutRight) {
    const std::string velho = "[Variaveis]\r\nCOO=1\r\nSubTotal=10\r\n";
    const std::string novo = "[Variaveis]\r\nCOO=2\r\nSubTotal=9\r\n";
    struct Caso {
        const char* nome;
        std::string deixado;
    };
    const Caso casos[] = {
        {"nothing of the new one yet", velho},
        {"its start only", novo.substr(0, 17) + velho.substr(17)},
        {"cut before its end", novo.substr(0, 20)},
        {"shrunk, then cut", velho.substr(0, novo.size())},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        {
            TDurableFile f(arq, lado);
            f.Write(velho);
            f.Write(novo);
        }
        MudadoDepois(c.deixado);
        EXPECT_TRUE(TDurableFile(arq, lado).Recupera());
        EXPECT_EQ(ReadFileBytes(arq), novo);
    }
    // A byte that neither content holds there is someone else's.
    MudadoDepois(novo.substr(0, 17) + "7" + velho.substr(18));
    EXPECT_FALSE(TDurableFile(arq, lado).Recupera());
}

// Contents of several pages changed here and there, growing and shrinking,
// written over the file and over both slots and across a restart, always come
// back whole.
TEST_F(DurableFile, ContentsOfManyPagesComeBackWhole) {
    std::string conteudo(5 * 4096 + 123, 'x');
    for (size_t i = 0; i < conteudo.size(); ++i) conteudo[i] = static_cast<char>('a' + i % 23);
    auto muda = [&](int passo) {
        conteudo[(passo * 7919) % conteudo.size()] = static_cast<char>('A' + passo % 26);
        if (passo % 3 == 0) conteudo += "[Item_Cupom" + std::to_string(passo) + "]\r\n";
        if (passo % 5 == 0) conteudo.resize(conteudo.size() - 40);
    };
    auto f = std::make_unique<TDurableFile>(arq, lado);
    f->Write(conteudo);
    for (int passo = 1; passo <= 40; ++passo) {
        muda(passo);
        if (passo == 20) f = std::make_unique<TDurableFile>(arq, lado);  // the slots read back from disk
        f->Write(conteudo);
        ASSERT_EQ(ReadFileBytes(arq), conteudo) << passo;
        if (passo % 10 == 0) {
            Perdido("perdido");
            ASSERT_TRUE(TDurableFile(arq, lado).Recupera()) << passo;
            ASSERT_EQ(ReadFileBytes(arq), conteudo) << passo;
        }
    }
}

}  // namespace
