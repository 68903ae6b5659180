/*
 * Fills a till's folder by running a data base tool, then opens the till's modules over it inside
 * the test process. The connection, the posto module and the issuer type are shared through
 * globals that the constructor sets and the destructor resets, so two instances must not overlap.
 * PreparaPastaCaixa has to run first, as the constructor opens the data base it makes.
 */
#include "tests/support/caixa/CaixaEmArquivo.h"

#include <QTimer>
#include <cstdlib>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "pos/uFrmEmiCupom.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/caixa/NaoFiscal.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace testsupport {

bool PreparaPastaCaixa(const std::string& pasta, const std::string& porta, int modelo, bool escritaForcada) {
    const std::string initdb = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb";
    // Both values carry the spaces that separate the tool's path from the data base's.
    const std::string opcao = escritaForcada ? " " : " --no-sync ";
    if (std::system((initdb + opcao + pasta + "DADOS.FDB > /dev/null").c_str()) != 0) return false;
    GravaNaoFiscal(pasta + "BrioECF001.INI", pasta + "ArqVerifica.ini", porta, modelo);
    return true;
}

CaixaEmArquivo::CaixaEmArquivo(const std::string& pasta, int tipoEmissor,
                               const std::function<void(db::TSQLConnection&)>& prepara) {
    QtApp();
    PrepareFirebird();
    FPastaAntes = rtl::ApplicationPath();
    rtl::SetApplicationPath(pasta);
    conn.Params.SetValues("Database", pasta + "DADOS.FDB");
    conn.Params.SetValues("User_Name", "SYSDBA");
    conn.Params.SetValues("Password", "masterkey");
    conn.Open();
    if (prepara) prepara(conn);
    ConexaoGlobal = &conn;
    IdEmpresa = 1;
    TipoEmissor = tipoEmissor;
    // Boxes with only an OK button are acknowledged; a question still needs a scripted answer.
    dialogs->AcknowledgeMessages();
    dialogs.AllowLeftovers();
    quendor = std::make_unique<TDmQuendor>();
    posto = std::make_unique<TDmPosto>();
    DmPosto = posto.get();
    clientes = std::make_unique<TDmClientes>();
    produtos = std::make_unique<TDmProdutos>();
    brio = std::make_unique<paf::TDmBrio>();
    posto->BrioECF = brio->BrioECF1.get();
    quendor->Dados_Empresa(1);
    quendor->CarregaDadosEmpresa();
    paf::TFuncoesPAF& p = *quendor->PAFECF;
    p.LeArquivoINI();
    FAberta = p.AbrePortaSerial();
    // Without a printer the modules stay alive for the caller, but the printer's data and the
    // document date and time are not set.
    if (!FAberta) return;
    brio->BrioECF1->SetIntervaloAposComando(0);
    p.CapturaDadosECF();
    DataDocumentoECF = DataAtual();
    HoraDocumentoECF = rtl::Now();
}

CaixaEmArquivo::~CaixaEmArquivo() {
    // The screen goes first, the printer is deactivated while its module still exists, and the
    // connection closes once the modules are gone.
    tela.reset();
    brio->BrioECF1->Desativar();
    brio.reset();
    produtos.reset();
    clientes.reset();
    DmPosto = nullptr;
    posto.reset();
    quendor.reset();
    conn.Close();
    ConexaoGlobal = nullptr;
    TipoEmissor = 0;
    rtl::SetApplicationPath(FPastaAntes);
}

TFrmEmiCupom& CaixaEmArquivo::Tela() {
    // The old screen is destroyed before the next is built, so a reference from an earlier call is
    // no longer valid.
    tela.reset();
    tela = NovaTelaDeVenda();
    return *tela;
}

std::string CaixaEmArquivo::Valor(const std::string& sql) {
    db::TSQLQuery q(&conn);
    q.SQL.Add(sql);
    q.Open();
    return q.IsEmpty() ? std::string() : rtl::Trim(q.Fields(0).AsString());
}

}  // namespace testsupport
