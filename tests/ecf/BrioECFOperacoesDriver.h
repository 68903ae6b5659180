#pragma once
// The printer component over a test driver on a pseudo-terminal printer, for
// the component's operations: every driver operation they reach records its
// name, its arguments as text and the log label the component had set, and
// fails (EBrioECFErro "Falha de teste em <name>") when its name is in Falhas.
//
//   ecftest::ComponenteNoPty ecf;        // active on a pty, model ecfQuattro
//   ecf.Driver().Falhas = {"Sangria"};
//   ecf->Sangria(10.004);
//   ecf.Driver().Feitas.back().Rotulo   // "Sangria( 10, , SANGRIA, DINHEIRO )"
//
// Activation sends one command and needs its reply: the pty printer answers
// STX ETX to every frame, so a port with no printer fails to activate.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sim/PtyPeer.h"
#include "tests/ecf/BrioECFTestDriver.h"
#include "tests/support/TempDir.h"

namespace ecftest {

// The model the test driver is registered under.
constexpr ecf::TBrioECFModelo ModeloTeste = ecf::ecfQuattro;

// A printer on the pty that acknowledges every STX ... ETX frame.
inline void ImpressoraQueResponde(sim::TPtyPeer& peer) {
    peer.SetHandler([](sim::TPtyPeer& p, std::string& pendente) {
        size_t etx;
        while ((etx = pendente.find('\x03')) != std::string::npos) {
            pendente.erase(0, etx + 1);
            p.Send("\x02\x03");
        }
    });
}

struct Chamada {
    std::string Nome;
    std::vector<std::string> Args;
    std::string Rotulo;  // ComandoLOG when the driver was called
};

class DriverOperacoes : public TesteDriver {
public:
    using TBrioECFClass::ArquivoMFD_DLL;
    using TBrioECFClass::LeituraMemoriaFiscal;
    using TBrioECFClass::LeituraMemoriaFiscalSerial;
    using TBrioECFClass::LeituraMFDSerial;

    explicit DriverOperacoes(ecf::TBrioECFComponenteBase* owner) : TesteDriver(owner) {}

    std::vector<Chamada> Feitas;
    std::set<std::string> Falhas;
    // Runs at each recorded call, before the failure of Falhas (a test changes the state there).
    std::function<void(const std::string& Nome)> AoChamar;
    bool Gaveta = false;
    bool AceitaPAF = false;
    // TimeOut at each reading of the state.
    std::vector<int> TimeOutAoLerEstado;
    std::vector<std::string> LinhasMFD;

    // Names of the calls, in order.
    std::vector<std::string> Nomes() const {
        std::vector<std::string> n;
        for (const auto& c : Feitas) n.push_back(c.Nome);
        return n;
    }
    // The last call of that name (a call with no name when there is none).
    Chamada Ultima(const std::string& nome) const {
        for (auto it = Feitas.rbegin(); it != Feitas.rend(); ++it)
            if (it->Nome == nome) return *it;
        return {};
    }

    void Ativar() override {
        TBrioECFClass::Ativar();
        EnviaComando("ID");
        fpEstado = ecf::estLivre;
    }
    ecf::TBrioECFEstado Estado() override {
        TimeOutAoLerEstado.push_back(TimeOut());
        return fpEstado;
    }

    void AbreNaoFiscal(const std::string& a, const std::string& b, const std::string& c) override {
        Anota("AbreNaoFiscal", {a, b, c});
    }
    void RegistraItemNaoFiscal(const std::string& cod, double v, const std::string& obs) override {
        Anota("RegistraItemNaoFiscal", {cod, N(v), obs});
    }
    void SubtotalizaNaoFiscal(double d, const std::string& m) override { Anota("SubtotalizaNaoFiscal", {N(d), m}); }
    void EfetuaPagamentoNaoFiscal(const std::string& cod, double v, const std::string& obs, bool vinc) override {
        Anota("EfetuaPagamentoNaoFiscal", {cod, N(v), obs, vinc ? "S" : "N"});
    }
    void FechaNaoFiscal(const std::string& obs, int bmp) override {
        Anota("FechaNaoFiscal", {obs, std::to_string(bmp)});
    }
    void CancelaNaoFiscal() override { Anota("CancelaNaoFiscal", {}); }
    // A model that withdraws and supplies with one command of its own.
    void Sangria(double v, const std::string& obs, const std::string& cnf, const std::string& fpg, int bmp) override {
        Anota("Sangria", {N(v), obs, cnf, fpg, std::to_string(bmp)});
        EnviaComando("SANGRIA " + N(v));
    }
    void Suprimento(double v, const std::string& obs, const std::string& cnf, const std::string& fpg,
                    int bmp) override {
        Anota("Suprimento", {N(v), obs, cnf, fpg, std::to_string(bmp)});
        EnviaComando("SUPRIMENTO " + N(v));
    }
    int EstornaCCD(bool todos) override {
        Anota("EstornaCCD", {todos ? "S" : "N"});
        return 2;
    }
    void AbreGaveta() override { Anota("AbreGaveta", {}); }
    bool GavetaAberta() override {
        Anota("GavetaAberta", {});
        return Gaveta;
    }

    void LeituraX() override { Anota("LeituraX", {}); }
    void LeituraXSerial(rtl::TStringList& Linhas) override {
        Anota("LeituraXSerial", {});
        EnviaComando("LX");
        for (const auto& l : LinhasLeituraX) Linhas.Add(l);
    }
    void ReducaoZ(rtl::TDateTime DataHora) override { Anota("ReducaoZ", {rtl::DateTimeToStr(DataHora)}); }
    void LeituraMemoriaFiscal(int ini, int fim, bool s) override {
        Anota("LeituraMemoriaFiscal", {std::to_string(ini), std::to_string(fim), s ? "S" : "N"});
    }
    void LeituraMemoriaFiscalSerial(int ini, int fim, rtl::TStringList& Linhas, bool s) override {
        Anota("LeituraMemoriaFiscalSerial", {std::to_string(ini), std::to_string(fim), s ? "S" : "N"});
        EnviaComando("MF");
        for (const auto& l : LinhasMemoriaFiscal) Linhas.Add(l);
    }
    void LeituraMFDSerial(int ini, int fim, rtl::TStringList& Linhas, ecf::TBrioECFTipoDocumentoSet) override {
        Anota("LeituraMFDSerial", {std::to_string(ini), std::to_string(fim)});
        EnviaComando("MFD");
        for (const auto& l : LinhasMFD) Linhas.Add(l);
    }
    void ArquivoMFD_Binario_DLL(ecf::TBrioECFTipoDownloadMFD tipo, const std::string& arq, const std::string& ini,
                                const std::string& fim) override {
        Anota("ArquivoMFD_Binario_DLL", {std::to_string(static_cast<int>(tipo)), arq, ini, fim});
    }

    void ProgramaFormaPagamento(std::string& Descricao, bool, const std::string&) override {
        Anota("ProgramaFormaPagamento", {Descricao});
    }
    void AbreRelatorioGerencial(int Indice) override { Anota("AbreRelatorioGerencial", {std::to_string(Indice)}); }
    void LinhaRelatorioGerencial(const std::string& Linha, int bmp) override {
        Anota("LinhaRelatorioGerencial", {Linha, std::to_string(bmp)});
    }
    void AbreCupomVinculado(const std::string& coo, const std::string& fpg, const std::string& cnf, double v) override {
        Anota("AbreCupomVinculado", {coo, fpg, cnf, N(v)});
    }
    void LinhaCupomVinculado(const std::string& Linha) override { Anota("LinhaCupomVinculado", {Linha}); }
    void FechaRelatorio() override { Anota("FechaRelatorio", {}); }

    void IdentificaPAF(const std::string& NomeVersao, const std::string& Linha) override {
        if (!AceitaPAF) TBrioECFClass::IdentificaPAF(NomeVersao, Linha);
        Anota("IdentificaPAF", {NomeVersao, Linha});
    }
    std::string RetornaInfoECF(const std::string& Registrador) override {
        Anota("RetornaInfoECF", {Registrador});
        return "valor de " + Registrador;
    }

    void SetEstadoTeste(ecf::TBrioECFEstado e) { fpEstado = e; }

private:
    static std::string N(double v) { return rtl::FloatToStr(v); }
    void Anota(const std::string& nome, std::vector<std::string> args) {
        Feitas.push_back({nome, std::move(args), ComandoLOG()});
        if (AoChamar) AoChamar(nome);
        if (Falhas.count(nome)) throw ecf::EBrioECFErro("Falha de teste em " + nome);
    }
};

// Registers the test driver for its model while it lives.
class RegistroDriverTeste {
public:
    RegistroDriverTeste() {
        ecf::TBrioECF::RegistraDriver(ModeloTeste, [](ecf::TBrioECF* owner) {
            return std::unique_ptr<ecf::TBrioECFClass>(std::make_unique<DriverOperacoes>(owner));
        });
    }
    ~RegistroDriverTeste() { ecf::TBrioECF::RegistraDriver(ModeloTeste, nullptr); }
};

// The component with the test driver, active on a pty printer, logging to briolog.txt.
class ComponenteNoPty {
public:
    ComponenteNoPty() {
        ImpressoraQueResponde(Peer);
        Ecf.SetModelo(ModeloTeste);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.Ativar();
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    DriverOperacoes& Driver() { return dynamic_cast<DriverOperacoes&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;

private:
    RegistroDriverTeste FRegistro;

public:
    ecf::TBrioECF Ecf;
};

}  // namespace ecftest
