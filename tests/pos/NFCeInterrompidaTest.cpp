// A sale in NFC-e mode killed (SIGKILL) in a child process running the real
// closing: once the document is signed and stored, as its sending starts, and
// once the authority has authorised it, before the till stored the result.
// The till opened again on the same data base must find no sale confirmed
// without a document and no document lost, and the pending list must show
// the order, which the closing then issues (getting back, in the second case,
// the document the authority already authorised).
#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "core/uLibrary.h"
#include "dfe/pcnConversaoNFe.h"
#include "ecf/BrioECF.h"
#include "nfe/component/BrioNFe.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmNFCeListas.h"
#include "sim/PtyPeer.h"
#include "sim/SefazSimulada.h"
#include "tests/nfe/SefazTestSupport.h"
#include "tests/support/ProcessoFilho.h"
#include "tests/support/TempDir.h"
#include "tests/support/caixa/TelaDeVenda.h"
#include "tests/support/caixa/CaixaEmArquivo.h"

namespace {

const char* const kCNPJ = "58716523000119";

std::string Ler(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The station's company, settings and open till, on a new data base.
void PreparaEstacao(db::TSQLConnection& conn, const std::string& pasta) {
    conn.ExecuteDirect(std::string("update empresa set cnpj_cpf = '") + kCNPJ + "' where id = 1");
    conn.ExecuteDirect("update config set nfe_path_arquivo = '" + pasta +
                       "nfe', nfe_idtoken = '1', nfe_token = '0123456789ABCDEF0123456789ABCDEF', "
                       "nfe_forma_emiss = 1, gerencial_nfce = ''");
    conn.ExecuteDirect("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, "
                       "fechado, idempresa, caixa, idoperador) values (1, current_date, "
                       "current_timestamp, 0, 1, 'N', 1, '001', 1)");
}

// The till in NFC-e mode over the folder's data base, its sale screen open, and the NF-e
// component pointed at the simulated authority.
struct TillNFCe : testsupport::CaixaEmArquivo {
    // `prepara`: the station's company, settings and open till first (a new data base).
    TillNFCe(const std::string& pasta, const std::string& url, bool prepara = false)
        : CaixaEmArquivo(pasta, 1, [&](db::TSQLConnection& c) {
              if (prepara) PreparaEstacao(c, pasta);
          }) {
        if (!Aberta()) return;
        quendor->PAFECF->gNomeOperador = "MARIA";
        Tela();
        // What a test station adds to the till's settings.
        nfetest::ConfigurarTill(*brio->BrioNFe1, tabela, url, Ler(pasta + "cliente.pfx"), pasta + "ac.pem");
    }
    void Fecha() { testsupport::FechaPagando(*tela, 50); }

    testsupport::TempDir tabela;
};

// The child: sells two items, pays cash and closes; the NF-e component's status kills it at
// the step of QUENDOR_NFCE_PASSO: "enviando" as the batch goes out (signed, stored and
// validated), "autorizada" as the till asks for the result the authority already has.
TEST(NFCeInterrompidaFilho, Vende) {
    const char* pasta = std::getenv("QUENDOR_NFCE_PASTA");
    if (!pasta) GTEST_SKIP() << "só no processo filho";
    const std::string passo = std::getenv("QUENDOR_NFCE_PASSO");
    TillNFCe t(pasta, std::getenv("QUENDOR_NFCE_URL"), true);
    ASSERT_TRUE(t.Aberta());
    t.brio->BrioNFe1->OnStatusChange = [&t, passo](void*) {
        const dfe::TStatusBrioNFe s = t.brio->BrioNFe1->Status();
        if ((passo == "enviando" && s == dfe::stNFeRecepcao) || (passo == "autorizada" && s == dfe::stNFeRetRecepcao))
            raise(SIGKILL);
    };
    for (const char* codigo : {"2X4", "3"}) t.tela->EnfileiraCodigo(codigo, false);
    while (!t.tela->CdsListaProd.empty()) t.tela->TimerItensTimer();
    t.Fecha();
    raise(SIGKILL);  // after the closing: nothing left to interrupt
}

class NFCeInterrompida : public testing::TestWithParam<const char*> {};

TEST_P(NFCeInterrompida, NenhumaVendaSemDocumentoENenhumDocumentoPerdido) {
    const std::string passo = GetParam();
    testsupport::TempDir pasta;
    sim::TPtyPeer peer;
    sim::TSefazSimulada sefaz{nfetest::Credenciais().servidor, nfetest::Credenciais().ac.CertificadoPem,
                              nfetest::SchemasNFe("PL_008i2") + ";" + nfetest::SchemasNFe("PL_009_V4")};
    sefaz.Iniciar();
    sefaz.Processando = 0;
    pasta.Write("cliente.pfx", nfetest::Credenciais().cliente.PFX(nfetest::kSenhaCliente));
    pasta.Write("ac.pem", nfetest::Credenciais().ac.CertificadoPem);
    ASSERT_TRUE(testsupport::PreparaPastaCaixa(pasta.Path(), peer.SlavePath(), ecf::ecfNaoFiscal));
    const int estado = testsupport::RodaTesteFilho("NFCeInterrompidaFilho.Vende",
                                                   {{"QUENDOR_NFCE_PASTA", pasta.Path()},
                                                    {"QUENDOR_NFCE_PASSO", passo},
                                                    {"QUENDOR_NFCE_URL", sefaz.Url()}});
    ASSERT_TRUE(testsupport::MortoPorSIGKILL(estado)) << "passo " << passo << ", estado " << estado;
    // What the authority holds: nothing yet, or the one document it authorised.
    const auto log = sefaz.Log();
    std::string autorizada;
    for (const auto& e : log)
        if (e.Raiz == "enviNFe") {
            const size_t p = e.Mensagem.find("Id=\"NFe");
            if (p != std::string::npos) autorizada = e.Mensagem.substr(p + 7, 44);
        }
    EXPECT_EQ(passo == "autorizada", !autorizada.empty()) << passo;
    if (!autorizada.empty()) {
        EXPECT_FALSE(sefaz.Protocolo(autorizada).empty());
    }

    {
        TillNFCe t(pasta.Path(), sefaz.Url());
        ASSERT_TRUE(t.Aberta());
        // no sale confirmed without its document, nothing booked
        EXPECT_EQ("N", t.Valor("select confirmada from pedido"));
        EXPECT_EQ("", t.Valor("select coalesce(chave_nfe, '') from pedido"));
        EXPECT_EQ("0", t.Valor("select count(*) from caixa_mov"));
        // the signed document is kept in the data base
        ASSERT_EQ("1", t.Valor("select count(*) from nfe_xml"));
        if (!autorizada.empty()) {
            EXPECT_EQ("NFe" + autorizada, t.Valor("select chave_nfe from nfe_xml"));
        }
        // the pending list shows the order, which the closing issues again
        TFrmNFCePendente pendente;
        pendente.OnShow(nullptr);
        ASSERT_EQ(1, pendente.CdsLista.RecordCount());
        const int id = pendente.CdsLista.FieldByName("ID").AsInteger();
        t.tela->EscolhePendente = [id] { return id; };
        ASSERT_TRUE(ui::EscolheMenu(t.tela.get(), "Opções de NFCe>Reenviar NFCe com pendentes"));
        t.Fecha();
        EXPECT_EQ("S", t.Valor("select confirmada from pedido"));
        EXPECT_EQ("100", t.Valor("select status_nfe from pedido"));
        const std::string chave = t.Valor("select chave_nfe from pedido");
        if (!autorizada.empty()) {
            EXPECT_EQ(autorizada, chave);  // the authorised one, not a second
        }
        EXPECT_EQ(sefaz.Protocolo(chave), t.Valor("select protocolo_nfe from pedido"));
        EXPECT_EQ("1", t.Valor("select count(*) from caixa_mov"));
        pendente.OnShow(nullptr);
        EXPECT_EQ(0, pendente.CdsLista.RecordCount());
    }
}

INSTANTIATE_TEST_SUITE_P(Passos, NFCeInterrompida, testing::Values("enviando", "autorizada"));

}  // namespace
