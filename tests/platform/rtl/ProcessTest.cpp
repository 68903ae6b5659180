// A program started detached: it runs in the folder given, is not the caller's child, and holds
// none of the caller's files, even those opened without close-on-exec.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/rtl/Process.h"

namespace {

std::string EsperaArquivo(const std::string& caminho) {
    for (int i = 0; i < 1000 && !std::filesystem::exists(caminho); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream f(caminho);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Process : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "processoXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(Process, ProgramaDesanexadoSemOsArquivosDoChamador) {
    // A data base opened the way an engine opens it: no close-on-exec.
    const std::string banco = dir + "DADOS.GDB";
    const int fd = ::open(banco.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 3);
    ASSERT_TRUE(rtl::StartDetached("/bin/sh",
                                   {"-c", "echo $PPID > pai.tmp; mv pai.tmp pai; "
                                          "ls -l /proc/$$/fd > fds.tmp; mv fds.tmp fds; pwd > pasta.tmp; "
                                          "mv pasta.tmp pasta"},
                                   dir));
    const std::string fds = EsperaArquivo(dir + "fds");
    EXPECT_EQ(fds.find("DADOS.GDB"), std::string::npos) << fds;
    EXPECT_NE(std::stoi(EsperaArquivo(dir + "pai")), ::getpid());
    std::string pasta = EsperaArquivo(dir + "pasta");
    if (!pasta.empty() && pasta.back() == '\n') pasta.pop_back();
    EXPECT_EQ(std::filesystem::canonical(pasta), std::filesystem::canonical(dir));
    // The caller's own descriptor is untouched.
    EXPECT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
}

TEST_F(Process, ProgramaAusenteOuPastaAusenteFalham) {
    errno = 0;
    EXPECT_FALSE(rtl::StartDetached(dir + "nao-existe", {}, dir));
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_FALSE(rtl::StartDetached("/bin/true", {}, dir + "sem-pasta"));
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
