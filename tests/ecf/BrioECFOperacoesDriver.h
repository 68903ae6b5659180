#pragma once
// The printer component over the recording driver put on a pseudo-terminal
// printer, for the component's operations: the driver records every
// operation (name, arguments as text, the log label in force) as the
// recording driver does, and its activation, withdrawals, supplies and
// readings also send a command through the real pipeline, so the printer log
// shows the component's labels ahead of the commands.
//
//   ecftest::ComponenteNoPty ecf;        // active on a pty, model ecfQuattro
//   ecf->Sangria(10.004);
//   ecf.Driver().Ultima("Sangria").ComandoLOG   // "Sangria( 10, , SANGRIA, DINHEIRO )"
//
// The protocol: a command is its text and CR; the printer answers ACK, or NAK
// to refuse it. A port whose device refuses or stays silent fails activation.
#include <memory>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sim/PtyPeer.h"
#include "tests/ecf/RecordingECF.h"
#include "tests/support/TempDir.h"

namespace ecftest {

// The model the test driver is registered under.
constexpr ecf::TBrioECFModelo ModeloTeste = ecf::ecfQuattro;

// A device on the pty that answers every command (up to CR) with `resposta`.
inline void ImpressoraQueResponde(sim::TPtyPeer& peer, const std::string& resposta = "\x06") {
    peer.SetHandler([resposta](sim::TPtyPeer& p, std::string& pendente) {
        size_t cr;
        while ((cr = pendente.find('\r')) != std::string::npos) {
            pendente.erase(0, cr + 1);
            p.Send(resposta);
        }
    });
}

class DriverOperacoes : public ecf::teste::TRecordingECF {
public:
    using TRecordingECF::LeituraMemoriaFiscalSerial;
    using TRecordingECF::LeituraMFDSerial;

    explicit DriverOperacoes(ecf::TBrioECFComponenteBase* owner) : TRecordingECF(owner, "TesteECF") {}

    // TimeOut at each reading of the state.
    std::vector<int> TimeOutAoLerEstado;

    void Ativar() override {
        if (fpAtivo) return;
        TBrioECFClass::Ativar();
        EnviaComando("ID");
    }
    void Desativar() override { TBrioECFClass::Desativar(); }
    ecf::TBrioECFEstado Estado() override {
        TimeOutAoLerEstado.push_back(TimeOut());
        return TRecordingECF::Estado();
    }

    // A model that withdraws and supplies with one command of its own.
    void Sangria(double v, const std::string& obs, const std::string& cnf, const std::string& fpg, int bmp) override {
        TRecordingECF::Sangria(v, obs, cnf, fpg, bmp);
        EnviaComando("SANGRIA " + rtl::FloatToStr(v));
    }
    void Suprimento(double v, const std::string& obs, const std::string& cnf, const std::string& fpg,
                    int bmp) override {
        TRecordingECF::Suprimento(v, obs, cnf, fpg, bmp);
        EnviaComando("SUPRIMENTO " + rtl::FloatToStr(v));
    }
    void LeituraXSerial(rtl::TStringList& Linhas) override {
        TRecordingECF::LeituraXSerial(Linhas);
        EnviaComando("LX");
    }
    void LeituraMemoriaFiscalSerial(int ini, int fim, rtl::TStringList& Linhas, bool s) override {
        TRecordingECF::LeituraMemoriaFiscalSerial(ini, fim, Linhas, s);
        EnviaComando("MF");
    }
    void LeituraMFDSerial(int ini, int fim, rtl::TStringList& Linhas, ecf::TBrioECFTipoDocumentoSet d) override {
        TRecordingECF::LeituraMFDSerial(ini, fim, Linhas, d);
        EnviaComando("MFD");
    }

protected:
    std::string EnviaComando_ECF(const std::string& cmd) override {
        fpComandoEnviado.clear();
        fpRespostaComando.clear();
        while (!TransmitirComando(cmd + "\r")) {
        }
        fpComandoEnviado = cmd + "\r";
        LeRespostaComando();
        if (fpRespostaComando.find('\x15') != std::string::npos)
            throw ecf::EBrioECFErro("Comando recusado pela impressora " + ModeloStr());
        return {};
    }
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime&) override {
        return Retorno.find_first_of("\x06\x15") != std::string::npos;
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
        Driver().Limpar();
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
