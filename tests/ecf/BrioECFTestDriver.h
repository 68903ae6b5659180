/*
 * Replaces the printer with a scripted driver so that the logic of the driver base class can run
 * without hardware. A call the base class makes on its component reaches TesteComponente, which
 * notes some of them in its own list and usually passes them to TesteDriver. The driver notes its
 * operations in a second list, fails on request, or fills the base class's tables from the lists a
 * test has set. Commands take another path: they are framed, sent through the device and read back
 * until the end mark arrives. Tests set up the lists and readings before triggering the operation
 * under test.
 */
#pragma once
// A printer driver and a stand-in component for tests of the driver base class
// and of code that only needs "a driver".
//
//   ecftest::TesteComponente comp;            // owns a device (port "COM1", closed)
//   ecftest::TesteDriver& drv = comp.Driver();
//   drv.AliquotasProgramadas = {{"01", 18, 'T'}, {"02", 18, 'S'}};
//   drv.SetEstado(ecf::estLivre);
//
// The driver frames a command as STX + cmd + ETX and takes a reply as complete at
// its first ETX; a reply STX "E" text ETX is a refusal (EBrioECFErro with the text).
// Its document operations only record their names in Chamadas (and raise
// EBrioECFErro for the names listed in Falhar). The component forwards what the
// base class calls "through the component" to the driver, recording it too.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ecf/BrioECFClass.h"
#include "platform/device/BrioDevice.h"

namespace ecftest {

// The message of the error `f` raises ("(nada)" when it raises none).
template <class F>
std::string Mensagem(F&& f) {
    // Catches rtl::Exception and what derives from it; another kind of error passes through and
    // fails the test. The fixed text for no error cannot be confused with an error whose message
    // is empty.
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "(nada)";
}

// One row of the scripted rate table. Tipo goes through SetTipo when the table is loaded, so it
// has to be a letter that setter accepts.
struct AliquotaTeste {
    std::string Indice;
    double Aliquota;
    char Tipo;
};

// The using declarations make base class members callable from a test. The overrides replace what
// would need a printer, and whatever is not overridden runs the base class's own code.
class TesteDriver : public ecf::TBrioECFClass {
public:
    using TBrioECFClass::AchaICMSAliquota;
    using TBrioECFClass::ArquivoMFD_DLL;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;

    // The model name set here appears in the error texts raised by EnviaComando_ECF, so tests that
    // compare those messages depend on it.
    explicit TesteDriver(ecf::TBrioECFComponenteBase* owner) : TBrioECFClass(owner) { fpModeloStr = "TesteECF"; }

    // Tables the driver "reads from the printer".
    std::vector<AliquotaTeste> AliquotasProgramadas;
    std::vector<std::pair<std::string, std::string>> FormasProgramadas;  // Indice, Descricao
    std::vector<std::pair<std::string, std::string>> CNFProgramados;
    std::vector<std::pair<std::string, std::string>> RGProgramados;
    // What LeituraXSerial and LeituraMemoriaFiscalSerial give back.
    std::vector<std::string> LinhasLeituraX;
    std::vector<std::string> LinhasMemoriaFiscal;

    std::vector<std::string> Chamadas;
    std::set<std::string> Falhar;
    // Called from VerificaFimLeitura with the bytes so far (tests look at the state mid-command).
    std::function<void(const std::string&)> AoLer;

    // Readings the driver answers (a name in Falhar makes TotalDescontos fail).
    std::string NumCupomTeste;
    std::string NumSerieTeste;
    double GrandeTotalTeste = 0;
    double TotalSubstituicaoTributariaTeste = 0;
    std::string NumCupom() override { return NumCupomTeste; }
    std::string NumSerie() override { return NumSerieTeste; }
    double GrandeTotal() override { return GrandeTotalTeste; }
    double TotalSubstituicaoTributaria() override { return TotalSubstituicaoTributariaTeste; }
    // This reading checks Falhar itself instead of calling Registra, so a failure raised here
    // leaves no entry in Chamadas.
    double TotalDescontos() override {
        if (Falhar.count("TotalDescontos")) throw ecf::EBrioECFErro("Falha de teste em TotalDescontos");
        return 0;
    }

    // These setters write the base class's fields directly, so a test can put the driver in a
    // given state without a command or a reply.
    void SetEstado(ecf::TBrioECFEstado e) { fpEstado = e; }
    void SetMFD(bool on) { fpMFD = on; }
    void SetColunas(int c) { fpColunas = c; }
    void SetTermica(bool on) { fpTermica = on; }
    void SetRFDID(const std::string& id) { fpRFDID = id; }
    void SetModeloStr(const std::string& m) { fpModeloStr = m; }
    using TBrioECFClass::AguardaPausaRelatorio;

    // Sends one command and returns the data between STX and ETX. Both buffers are emptied first,
    // so a failure on the way cannot leave the previous command or reply to be mistaken for the
    // current one.
    std::string EnviaComando_ECF(const std::string& cmd) override {
        fpComandoEnviado.clear();
        fpRespostaComando.clear();
        const std::string frame = "\x02" + cmd + "\x03";
        // Repeats the transmission for as long as it returns false. There is no counter here, so
        // giving up has to come as an exception from TransmitirComando.
        while (!TransmitirComando(frame)) {
        }
        // Stored after the loop, so the field holds a command only when its transmission went
        // through.
        fpComandoEnviado = frame;
        LeRespostaComando();
        const size_t stx = fpRespostaComando.find('\x02');
        const size_t etx = fpRespostaComando.find('\x03');
        // Both marks must be present and in order. An ETX ahead of the STX would make the length
        // below wrap around, since the positions are unsigned.
        if (stx == std::string::npos || etx == std::string::npos || etx < stx)
            throw ecf::EBrioECFErro("Resposta inválida da Impressora " + ModeloStr());
        // For STX, "OK", ETX the marks sit at 0 and 3, so two characters are taken from position
        // 1. Adjacent marks give an empty string, which is returned as a valid reply.
        const std::string dados = fpRespostaComando.substr(stx + 1, etx - stx - 1);
        // A leading 'E' marks a refusal: "Epapel" raises a text ending in "TesteECF papel".
        // Scripted data for a successful reply must therefore not begin with that letter.
        if (!dados.empty() && dados[0] == 'E')
            throw ecf::EBrioECFErro("Erro retornado pela Impressora: " + ModeloStr() + " " + dados.substr(1));
        return dados;
    }

    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) override {
        // The hook runs before the end test, so it sees the bytes of the final check too, while
        // the command is still in progress. An ETX at any position ends the reading, even when no
        // STX came before it.
        if (AoLer) AoLer(Retorno);
        return Retorno.find('\x03') != std::string::npos;
    }

    // Records the load first, so a name in Falhar stops it before a table is touched. The base
    // call comes next and must leave fpAliquotas ready, because the loop adds to it without
    // creating it. The other table loads below follow the same order.
    void CarregaAliquotas() override {
        Registra("CarregaAliquotas");
        TBrioECFClass::CarregaAliquotas();
        for (const auto& a : AliquotasProgramadas) {
            ecf::TBrioECFAliquota* n = fpAliquotas->New();
            n->Indice = a.Indice;
            n->Aliquota = a.Aliquota;
            // An invalid letter raises here, after New has already added the entry, and leaves the
            // table partly filled.
            n->SetTipo(a.Tipo);
        }
    }
    void CarregaFormasPagamento() override {
        Registra("CarregaFormasPagamento");
        TBrioECFClass::CarregaFormasPagamento();
        // Just the index and the description are scripted; the remaining fields keep the defaults
        // of a new entry.
        for (const auto& [i, d] : FormasProgramadas) {
            auto* n = fpFormasPagamentos->New();
            n->Indice = i;
            n->Descricao = d;
        }
    }
    void CarregaComprovantesNaoFiscais() override {
        Registra("CarregaComprovantesNaoFiscais");
        TBrioECFClass::CarregaComprovantesNaoFiscais();
        for (const auto& [i, d] : CNFProgramados) {
            auto* n = fpComprovantesNaoFiscais->New();
            n->Indice = i;
            n->Descricao = d;
        }
    }
    void CarregaRelatoriosGerenciais() override {
        Registra("CarregaRelatoriosGerenciais");
        TBrioECFClass::CarregaRelatoriosGerenciais();
        for (const auto& [i, d] : RGProgramados) {
            auto* n = fpRelatoriosGerenciais->New();
            n->Indice = i;
            n->Descricao = d;
        }
    }

    void LeituraXSerial(rtl::TStringList& Linhas) override {
        Registra("LeituraXSerial");
        // Lines are appended to the caller's list, which is not cleared first.
        for (const auto& l : LinhasLeituraX) Linhas.Add(l);
    }
    void LeituraMemoriaFiscalSerial(int ini, int fim, rtl::TStringList& Linhas, bool) override {
        // The arguments are joined to the name without a blank, as in
        // "LeituraMemoriaFiscalSerial(1,5)". To make this call fail, Falhar has to hold that whole
        // text, since the name is cut at the first blank.
        Registra("LeituraMemoriaFiscalSerial(" + std::to_string(ini) + "," + std::to_string(fim) + ")");
        for (const auto& l : LinhasMemoriaFiscal) Linhas.Add(l);
    }
    void ArquivoMFD_DLL(rtl::TDateTime, rtl::TDateTime, const std::string& NomeArquivo, ecf::TBrioECFTipoDocumentoSet,
                        ecf::TBrioECFFinalizaArqMFD) override {
        // No file is written; a test can check just the name that was asked for.
        Registra("ArquivoMFD_DLL " + NomeArquivo);
    }

    // From here on the document operations leave the driver's state as it was. A test that needs
    // the state to change after one of them has to call SetEstado itself.
    void CancelaCupom(int) override { Registra("CancelaCupom"); }
    void FechaRelatorio() override { Registra("FechaRelatorio"); }
    void ReducaoZ(rtl::TDateTime) override { Registra("ReducaoZ"); }
    void LeituraX() override { Registra("LeituraX"); }
    void AbreNaoFiscal(const std::string&, const std::string&, const std::string&) override {
        Registra("AbreNaoFiscal");
    }
    // Only the code is recorded; the value and the note are dropped, so tests cannot check them
    // through Chamadas.
    void RegistraItemNaoFiscal(const std::string& CodCNF, double, const std::string&) override {
        Registra("RegistraItemNaoFiscal " + CodCNF);
    }
    void SubtotalizaCupom(double, const std::string&) override { Registra("SubtotalizaCupom"); }
    void EfetuaPagamento(const std::string& Cod, double, const std::string&, bool, int) override {
        Registra("EfetuaPagamento " + Cod);
    }
    void FechaCupom(const std::string&, int) override { Registra("FechaCupom"); }
    void CancelaNaoFiscal() override { Registra("CancelaNaoFiscal"); }
    void FechaNaoFiscal(const std::string&, int) override { Registra("FechaNaoFiscal"); }
    void AbreRelatorioGerencial(int Indice) override { Registra("AbreRelatorioGerencial " + std::to_string(Indice)); }
    void LinhaRelatorioGerencial(const std::string& Linha, int) override {
        Registra("LinhaRelatorioGerencial " + Linha);
    }
    void AbreCupomVinculado(const std::string& COO, const std::string&, const std::string&, double) override {
        Registra("AbreCupomVinculado " + COO);
    }
    void LinhaCupomVinculado(const std::string& Linha) override { Registra("LinhaCupomVinculado " + Linha); }

private:
    // Records before it raises, so a failed operation still appears in Chamadas. The key for
    // Falhar is the text before the first blank: "EfetuaPagamento 01" is looked up as
    // "EfetuaPagamento", which makes it fail for whatever code is passed. Without a blank the
    // whole text is the key.
    void Registra(const std::string& nome) {
        Chamadas.push_back(nome);
        const std::string chave = nome.substr(0, nome.find(' '));
        if (Falhar.count(chave)) throw ecf::EBrioECFErro("Falha de teste em " + chave);
    }
};

// Stands in for the printer component: owns the device and the driver and
// passes what the base class calls "through the component" to the driver.
class TesteComponente : public ecf::TBrioECFComponenteBase {
public:
    // The driver is created in the body, when the device and the bar settings already exist, so
    // the accessors work if its constructor calls back into this object.
    TesteComponente() { FDriver = std::make_unique<TesteDriver>(this); }
    // Frees the driver while the device and the call list are still alive, in case its destruction
    // reaches back to them.
    ~TesteComponente() override { FDriver.reset(); }

    TesteDriver& Driver() { return *FDriver; }
    device::TBrioDevice& Dispositivo() { return FDevice; }
    // Names of the component operations called, in order.
    std::vector<std::string> Chamadas;
    // Runs at each table load, as the component sets its label there.
    std::function<void()> AoCarregar;

    // The component keeps ownership of the device; the pointer is valid for as long as the
    // component lives.
    device::TBrioDevice* Device() override { return &FDevice; }
    ecf::TBrioECFConfigBarras* ConfigBarras() override { return &FBarras; }
    ui::TColor FormMsgColor() override { return ui::clYellow; }

    // A load leaves two traces: one in this object's Chamadas and one in the driver's. Comparing
    // them tells a load requested through the component from a direct call on the driver.
    void CarregaAliquotas() override { R("CarregaAliquotas"); FDriver->CarregaAliquotas(); }
    // Recorded without reaching the driver, so the totals in the table stay as the load left them.
    // The totals of payment forms, reports and receipts behave the same way.
    void LerTotaisAliquota() override { R("LerTotaisAliquota"); }
    void CarregaTotalizadoresNaoTributados() override {
        R("CarregaTotalizadoresNaoTributados"); FDriver->CarregaTotalizadoresNaoTributados();
    }
    // Unlike the other totals, this one is forwarded and not recorded here.
    void LerTotaisTotalizadoresNaoTributados() override { FDriver->LerTotaisTotalizadoresNaoTributados(); }
    void CarregaFormasPagamento() override { R("CarregaFormasPagamento"); FDriver->CarregaFormasPagamento(); }
    void LerTotaisFormaPagamento() override { R("LerTotaisFormaPagamento"); }
    void CarregaRelatoriosGerenciais() override {
        R("CarregaRelatoriosGerenciais"); FDriver->CarregaRelatoriosGerenciais();
    }
    void LerTotaisRelatoriosGerenciais() override { R("LerTotaisRelatoriosGerenciais"); }
    void CarregaComprovantesNaoFiscais() override {
        R("CarregaComprovantesNaoFiscais"); FDriver->CarregaComprovantesNaoFiscais();
    }
    void LerTotaisComprovanteNaoFiscal() override { R("LerTotaisComprovanteNaoFiscal"); }
    void CarregaUnidadesMedida() override { R("CarregaUnidadesMedida"); FDriver->CarregaUnidadesMedida(); }

    // The non-fiscal operations are forwarded without a note in this object's list; tests look for
    // them in the driver's Chamadas.
    void AbreNaoFiscal(const std::string& a, const std::string& b, const std::string& c) override {
        FDriver->AbreNaoFiscal(a, b, c);
    }
    void RegistraItemNaoFiscal(const std::string& a, double v, const std::string& o) override {
        FDriver->RegistraItemNaoFiscal(a, v, o);
    }
    // TesteDriver does not override this method, so the base class's own version runs. The same
    // holds for EfetuaPagamentoNaoFiscal below.
    void SubtotalizaNaoFiscal(double d, const std::string& m) override { FDriver->SubtotalizaNaoFiscal(d, m); }
    void EfetuaPagamentoNaoFiscal(const std::string& c, double v, const std::string& o, bool i) override {
        FDriver->EfetuaPagamentoNaoFiscal(c, v, o, i);
    }
    void FechaNaoFiscal(const std::string& o, int b) override { FDriver->FechaNaoFiscal(o, b); }
    void CancelaNaoFiscal() override { FDriver->CancelaNaoFiscal(); }

    void AbreRelatorioGerencial(int i) override { FDriver->AbreRelatorioGerencial(i); }
    void LinhaRelatorioGerencial(const std::string& l, int b) override { FDriver->LinhaRelatorioGerencial(l, b); }
    void AbreCupomVinculado(const std::string& coo, const std::string& f, const std::string& c, double v) override {
        FDriver->AbreCupomVinculado(coo, f, c, v);
    }
    void LinhaCupomVinculado(const std::string& l) override { FDriver->LinhaCupomVinculado(l); }
    void FechaRelatorio() override { FDriver->FechaRelatorio(); }
    // Recorded here because the driver has no override that would record it; the base class's
    // version then runs.
    void PulaLinhas(int n) override { R("PulaLinhas"); FDriver->PulaLinhas(n); }
    void CortaPapel(bool p) override { R("CortaPapel"); FDriver->CortaPapel(p); }

    // Readings go straight to the driver and are not recorded. NumCupom, NumSerie, GrandeTotal and
    // TotalSubstituicaoTributaria answer with the values a test has set; those TesteDriver does
    // not override give the base class's answer.
    rtl::TDateTime DataHora() override { return FDriver->DataHora(); }
    std::string NumSerie() override { return FDriver->NumSerie(); }
    std::string NumSerieMFD() override { return FDriver->NumSerieMFD(); }
    std::string NumECF() override { return FDriver->NumECF(); }
    std::string NumLoja() override { return FDriver->NumLoja(); }
    rtl::TDateTime DataMovimento() override { return FDriver->DataMovimento(); }
    std::string NumCOOInicial() override { return FDriver->NumCOOInicial(); }
    std::string NumCupom() override { return FDriver->NumCupom(); }
    std::string NumGNF() override { return FDriver->NumGNF(); }
    std::string NumCRO() override { return FDriver->NumCRO(); }
    std::string NumCRZ() override { return FDriver->NumCRZ(); }
    std::string NumCCF() override { return FDriver->NumCCF(); }
    std::string NumCDC() override { return FDriver->NumCDC(); }
    std::string NumCFC() override { return FDriver->NumCFC(); }
    std::string NumGRG() override { return FDriver->NumGRG(); }
    std::string NumGNFC() override { return FDriver->NumGNFC(); }
    std::string NumCFD() override { return FDriver->NumCFD(); }
    std::string NumNCN() override { return FDriver->NumNCN(); }
    std::string NumCCDC() override { return FDriver->NumCCDC(); }
    double GrandeTotal() override { return FDriver->GrandeTotal(); }
    double VendaBruta() override { return FDriver->VendaBruta(); }
    double TotalCancelamentos() override { return FDriver->TotalCancelamentos(); }
    double TotalCancelamentosEmAberto() override { return FDriver->TotalCancelamentosEmAberto(); }
    // Raises when the driver's Falhar holds this name, which lets a test see how a caller copes
    // with one failing total.
    double TotalDescontos() override { return FDriver->TotalDescontos(); }
    double TotalAcrescimos() override { return FDriver->TotalAcrescimos(); }
    double TotalCancelamentosISSQN() override { return FDriver->TotalCancelamentosISSQN(); }
    double TotalDescontosISSQN() override { return FDriver->TotalDescontosISSQN(); }
    double TotalAcrescimosISSQN() override { return FDriver->TotalAcrescimosISSQN(); }
    double TotalCancelamentosOPNF() override { return FDriver->TotalCancelamentosOPNF(); }
    double TotalDescontosOPNF() override { return FDriver->TotalDescontosOPNF(); }
    double TotalAcrescimosOPNF() override { return FDriver->TotalAcrescimosOPNF(); }
    double TotalSubstituicaoTributaria() override { return FDriver->TotalSubstituicaoTributaria(); }
    double TotalIsencao() override { return FDriver->TotalIsencao(); }
    double TotalNaoTributado() override { return FDriver->TotalNaoTributado(); }
    double TotalSubstituicaoTributariaISSQN() override { return FDriver->TotalSubstituicaoTributariaISSQN(); }
    double TotalIsencaoISSQN() override { return FDriver->TotalIsencaoISSQN(); }
    double TotalNaoTributadoISSQN() override { return FDriver->TotalNaoTributadoISSQN(); }
    double TotalNaoFiscal() override { return FDriver->TotalNaoFiscal(); }
    double TotalTroco() override { return FDriver->TotalTroco(); }

private:
    // The hook runs for names that begin with "Carrega" and, since R comes first in those methods,
    // before the driver loads the table. A test can change the log label at that moment and check
    // that the operation under way gets its own back.
    void R(const std::string& nome) {
        Chamadas.push_back(nome);
        if (AoCarregar && nome.rfind("Carrega", 0) == 0) AoCarregar();
    }
    device::TBrioDevice FDevice;
    ecf::TBrioECFConfigBarras FBarras;
    std::unique_ptr<TesteDriver> FDriver;
};

}  // namespace ecftest
