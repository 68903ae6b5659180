// The reply decoding of one printer protocol, chosen when the target is built (PROTOCOLO);
// the first byte of the input sets the decoder's parameters.
#include "FuzzComum.h"
#include "ecf/BrioECFEscECFProtocolo.h"
#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
#include "ecf_drivers/BrioECFEpsonProtocolo.h"
#include "ecf_drivers/BrioECFFiscNETProtocolo.h"
#include "ecf_drivers/BrioECFNCRProtocolo.h"
#include "ecf_drivers/BrioECFSwedaProtocolo.h"
#include "ecf_drivers/BrioECFSwedaSTXProtocolo.h"
#include "ecf_drivers/BrioECFUranoProtocolo.h"

using namespace ecf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 1) return 0;
    const uint8_t parametro = dados[0];
    const std::string r = fuzz::Texto(dados + 1, tamanho - 1);
    switch (PROTOCOLO) {
        case 0: {
            const bool fs = parametro & 1;
            const int bytes = static_cast<int>(parametro >> 1) - 64;
            const bematech::TRespostaBematech d = bematech::DivideResposta(r, bytes, fs);
            bematech::RespostaFixaCompleta(r, bytes, fs);
            bematech::TemETXNoFim(r);
            bematech::TextoErroStatus(d.ST1, d.ST2, d.ST3, fs, parametro & 2);
            bematech::BCDParaTexto(d.Dados);
            break;
        }
        case 1: {
            const size_t corte = r.find('\0');
            const std::string cmd = corte == std::string::npos ? std::string() : r.substr(0, corte);
            const std::string resp = corte == std::string::npos ? r : r.substr(corte + 1);
            fuzz::Recusavel([&] {
                daruma::DecodificaRetorno(cmd, resp, parametro & 1);
                daruma::ExtraiResposta(resp);
            });
            break;
        }
        case 2:
            fuzz::Recusavel([&] {
                TBrioECFEpsonResposta e;
                e.SetResposta(r);
                e.DescRetorno();
            });
            break;
        case 3:
            fuzz::Recusavel([&] {
                TBrioECFFiscNETResposta f;
                f.SetResposta(r);
                fiscnet::RespostaCompleta(r);
                fiscnet::LeMoeda(r);
                fiscnet::DetalheErro(f);
            });
            break;
        case 4:
            fuzz::Recusavel([&] {
                TBrioECFNCRResposta n;
                n.SetResposta(r);
                n.DescRetorno();
            });
            break;
        case 5: {
            const TBrioECFSwedaVersao versoes[] = {swdNenhum, swdA, swdB, swdC, swdD, swdST};
            fuzz::Recusavel([&] {
                const sweda::TSwedaStatus s = sweda::LeStatus(r, versoes[parametro % 6]);
                sweda::EstadoDoStatus(s, (parametro & 8) ? 1.0 : -1.0);
                sweda::DetectaGeracao(static_cast<char>(parametro), r);
            });
            break;
        }
        case 6:
            fuzz::Recusavel([&] {
                swedastx::LeFrame(r);
                swedastx::LeBloco(r);
            });
            break;
        case 7:
            fuzz::Recusavel([&] {
                urano::ComandoDoFrame(r);
                urano::ValorRegistro(r);
                urano::MensagemStatus(r.empty() ? '\0' : r[0]);
                urano::EstadoDoCaractere(r.empty() ? '\0' : r[0]);
            });
            break;
        case 8:
            fuzz::Recusavel([&] {
                TBrioECFEscECFResposta e;
                e.SetResposta(r);
            });
            break;
    }
    return 0;
}
