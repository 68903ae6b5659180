// A real printer driver of the component (MODELO, chosen when the target is built) on a
// pseudo-terminal whose other end answers every command with the next reply of the input:
// the input is a list of replies, each a length byte and that many bytes. The driver is
// activated and asked for its counters, totals, tables and the last Z's data; a reply it cannot
// use must end in one of the component's own errors (a timeout once the replies run out).
#include <mutex>
#include <string>
#include <vector>

#include "FuzzComum.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "sim/PtyPeer.h"

namespace {

struct TRespostas {
    std::mutex trava;
    std::vector<std::string> lista;
    size_t proxima = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho == 0) return 0;  // a printer that never answers: the driver's longest wait, and nothing to read
    static sim::TPtyPeer* peer = [] {
        ecf::RegistraDriverEscECF();
        ecf::RegistraDriversFabricantes();
        return new sim::TPtyPeer();
    }();
    static TRespostas respostas;
    {
        std::lock_guard<std::mutex> g(respostas.trava);
        respostas.lista.clear();
        respostas.proxima = 0;
        for (size_t i = 0; i < tamanho;) {
            const size_t n = dados[i++];
            respostas.lista.push_back(fuzz::Texto(dados + i, std::min(n, tamanho - i)));
            i += n;
        }
    }
    peer->SetHandler([](sim::TPtyPeer& p, std::string& pendente) {
        pendente.clear();
        std::lock_guard<std::mutex> g(respostas.trava);
        if (respostas.proxima < respostas.lista.size()) p.Send(respostas.lista[respostas.proxima++]);
    });
    fuzz::Recusavel([&] {
        ecf::TBrioECF ecf;
        ecf.SetModelo(static_cast<ecf::TBrioECFModelo>(MODELO));
        ecf.SetPorta(peer->SlavePath());
        ecf.SetTimeOut(1);
        ecf.SetReTentar(false);
        ecf.SetExibeMensagem(false);
        ecf.SetIntervaloAposComando(0);
        try {
            ecf.Ativar();
            ecf.NumSerie();
            ecf.NumCupom();
            ecf.NumCRZ();
            ecf.NumCRO();
            ecf.GrandeTotal();
            ecf.DataHora();
            ecf.DataMovimento();
            ecf.Estado();
            ecf.CarregaAliquotas();
            ecf.LerTotaisAliquota();
            ecf.CarregaFormasPagamento();
            ecf.LerTotaisFormaPagamento();
            ecf.CarregaComprovantesNaoFiscais();
            ecf.DadosUltimaReducaoZ();
        } catch (...) {
            ecf.Desativar();
            throw;
        }
        ecf.Desativar();
    });
    peer->SetHandler({});
    return 0;
}
