// The ESC/ECF driver over the Epson printer library: the stand-in in sim/dll frames the text
// commands for the simulated printer on the pseudo-terminal, so both transports reach the same
// printer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "platform/dll/Dll.h"
#include "tests/ecf/EscECFTestSupport.h"

namespace {

using escecftest::Componente;
using escecftest::Erro;
using namespace ecf;

const std::string kPastaDLL = std::string(QUENDOR_BINARY_DIR) + "/sim/dll/";

// The stand-in as the driver loads it (the same library image), for scripting.
struct Biblioteca {
    Biblioteca() {
        Lib.Carregar("InterfaceEpson.dll", kPastaDLL);
        Lib.Funcao<void (*)()>("InterfaceEpsonSim_LimpaChamadas")();
    }
    ~Biblioteca() { Porta(""); }
    void Porta(const std::string& p) { Lib.Funcao<void (*)(const char*)>("InterfaceEpsonSim_Porta")(p.c_str()); }
    std::string Chamadas() { return Lib.Funcao<const char* (*)()>("InterfaceEpsonSim_Chamadas")(); }
    void ProximaResposta(const std::string& t) {
        Lib.Funcao<void (*)(const char*)>("InterfaceEpsonSim_ProximaRespostaEX")(t.c_str());
    }
    dll::TBiblioteca Lib;
};

// The component on the library port, with the stand-in talking to the simulator.
void PelaBiblioteca(Componente& c, Biblioteca& b) {
    b.Porta(c.Peer.SlavePath());
    c->SetPorta("USB");
    c.Driver().SetPathDLL(kPastaDLL);
    c.Ativa();
}

std::vector<std::pair<int, std::string>> Enviados(const sim::TEscECFSim& s) {
    std::vector<std::pair<int, std::string>> r;
    for (const auto& k : s.Comandos())
        if (k.CMD != 26) r.emplace_back(k.CMD, k.BRC);
    return r;
}

std::vector<std::pair<int, std::string>> Cupom(Componente& c) {
    TBrioECFEscECF& d = c.Driver();
    d.AbreCupom();
    d.VendeItem("1", "CAFE", "T01", 2, 3.5, 0, "UN", "%", "D", -1);
    d.SubtotalizaCupom(-1, "");
    d.EfetuaPagamento("01", 10, "", false, 0);
    d.FechaCupom("OBRIGADO", 0);
    EXPECT_EQ(d.Estado(), estLivre);
    return Enviados(c.Impressora);
}

TEST(EscECFBiblioteca, MesmoCupomQuePelaSerial) {
    Componente serial("EPSON");
    const auto pelaSerial = Cupom(serial);
    EXPECT_EQ(serial.Driver().EscECFProtocolo().Sincronizou(), true);

    Biblioteca b;
    Componente c("EPSON", false);
    PelaBiblioteca(c, b);
    EXPECT_NE(dynamic_cast<TBrioECFEscECFProtocoloEpsonDLL*>(&c.Driver().EscECFProtocolo()), nullptr);
    EXPECT_EQ(c.Driver().MarcaECF(), "EPSON");
    EXPECT_EQ(c.Driver().PaginaDeCodigo(), 850);  // 852 from the library, then the Epson's own
    const auto pelaBiblioteca = Cupom(c);
    EXPECT_EQ(pelaBiblioteca, pelaSerial);
    EXPECT_EQ(pelaBiblioteca.size(), 5u);
    EXPECT_EQ(b.Chamadas().rfind("Abrir(115200,0);1A|15|0|;", 0), 0u) << b.Chamadas();
    EXPECT_NE(b.Chamadas().find("02|001|CAFE|T01|UN|2000|3|350|2|T|;"), std::string::npos);
    EXPECT_NE(c.Log().find("xEPSON_Send_From_FileEX -> 01|"), std::string::npos);

    c->Desativar();
    EXPECT_NE(b.Chamadas().find("Fechar;"), std::string::npos);
    // Back on a serial port, the serial transport again.
    c->SetPorta(c.Peer.SlavePath());
    c->Ativar();
    EXPECT_EQ(dynamic_cast<TBrioECFEscECFProtocoloEpsonDLL*>(&c.Driver().EscECFProtocolo()), nullptr);
    EXPECT_EQ(c->Estado(), estLivre);
}

TEST(EscECFBiblioteca, FechaABibliotecaAoSerDestruido) {
    Biblioteca b;
    {
        Componente c("EPSON", false);
        PelaBiblioteca(c, b);
    }
    const std::string chamadas = b.Chamadas();
    EXPECT_EQ(chamadas.substr(chamadas.size() - 7), "Fechar;") << chamadas;
}

TEST(EscECFBiblioteca, RespostaDaBibliotecaETextoDoFabricante) {
    Biblioteca b;
    Componente c("EPSON", false);
    PelaBiblioteca(c, b);
    c.Impressora.SetRegistrador("1|1", "1|000123||");
    EXPECT_EQ(c->NumCupom(), "000123");
    EXPECT_EQ(c.Driver().EscECFResposta().Params(), (std::vector<std::string>{"1", "000123", "", ""}));
    // The maker's own category: the Epson text for the class (SPR) and code (ECF).
    c.Impressora.ProximoErro(16, 1);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->NumCupom(); }),
              "Erro retornado pela Impressora: EPSON\r\n\r\nCategoria: 16-Erro específico do Fabricante\r\n"
              "Motivo: 1-Erro interno.");
    // Replies as the library gives them: empty fields kept; fewer than five fields refused.
    b.ProximaResposta("0|0|0|0|0|A|B|");
    EXPECT_EQ(c.Driver().RetornaInfoECF("1|1"), "A|B");
    EXPECT_EQ(c.Driver().EscECFResposta().Params(), (std::vector<std::string>{"A", "B", ""}));
    // Fewer than five fields, or a category or return byte that is no byte (256 kept in one would
    // read as 0, no error), are refused.
    for (const char* resposta : {"0|0|0", "0|0|0|0|256|1|000123|", "0|0|0|-1|0|1|000123|", "0|0|x|0|0|1|000123|",
                                 "300|0|0|0|0|1|000123|"}) {
        b.ProximaResposta(resposta);
        EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { c->NumCupom(); }), "Resposta Inválida de EPSON_Send_From_FileEX")
            << resposta;
    }
    // No printer behind the library: its result, with no reply.
    c.Impressora.SetMudo(true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->NumCupom(); }), "Erro: -1 ao executar EPSON_Send_From_FileEX");
}

TEST(EscECFBiblioteca, TextoDoFabricanteDaruma) {
    Componente c("DARUMA");
    c.Impressora.ProximoErro(16, 4);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c->NumCupom(); }),
              "Erro retornado pela Impressora: DARUMA\r\n\r\nCategoria: 16-Erro específico do Fabricante\r\n"
              "Motivo: 4-MFD esgotada");
    Componente g;
    g.Impressora.ProximoErro(16, 4);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { g->NumCupom(); }),
              "Erro retornado pela Impressora: GENERICA\r\n\r\nCategoria: 16-Erro específico do Fabricante\r\n"
              "Motivo: 4");
}

TEST(EscECFBiblioteca, SemBiblioteca) {
    Componente c("EPSON", false);
    c->SetPorta("USB");
    c.Driver().SetPathDLL(c.Pasta.Path());
    dll::LimpaPastas();
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
              "Erro ao carregar a função:EPSON_Serial_Abrir_Porta de: InterfaceEpson.dll");
    EXPECT_FALSE(c->Ativo());
}

}  // namespace
