// The reply decoding of one printer protocol, chosen when the target is built (PROTOCOLO);
// the first byte of the input sets the decoder's parameters.
#include "FuzzComum.h"
#include <memory>

#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFEscECFProtocolo.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
#include "ecf_drivers/BrioECFEpsonProtocolo.h"
#include "ecf_drivers/BrioECFFiscNETProtocolo.h"
#include "ecf_drivers/BrioECFNCRProtocolo.h"
#include "ecf_drivers/BrioECFSwedaProtocolo.h"
#include "ecf_drivers/BrioECFSwedaSTXProtocolo.h"
#include "ecf_drivers/BrioECFUranoProtocolo.h"
#include "ecf_drivers/BrioECFCampos.h"
#include "ecf_drivers/BrioECFDataRegisProtocolo.h"
#include "ecf_drivers/BrioECFICashProtocolo.h"
#include "ecf_drivers/BrioECFMecafProtocolo.h"
#include "ecf_drivers/BrioECFQuattroProtocolo.h"
#include "ecf_drivers/BrioECFSchalterProtocolo.h"
#include "ecf_drivers/BrioECFYancoProtocolo.h"

using namespace ecf;

namespace {

// A rate read from a reply goes into the Z data the way the drivers hand it over.
void TaxaNosDadosDaReducao(double Aliquota) {
    TBrioECFDadosRZ dados;
    auto a = std::make_unique<TBrioECFAliquota>();
    // The index is fixed, since only the rate varies with the input.
    a->Indice = "01";
    a->Aliquota = Aliquota;
    // Ownership moves into the Z data here, so the rate must be filled in beforehand and is in
    // place when MontaDadosReducaoZ runs.
    dados.AdicionaAliquota(std::move(a));
    dados.MontaDadosReducaoZ();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    // The first byte is read as the parameter, so one byte is the least that works; exactly one
    // leaves an empty reply, which the decoders do get.
    if (tamanho < 1) return 0;
    const uint8_t parametro = dados[0];
    const std::string r = fuzz::Texto(dados + 1, tamanho - 1);
    // PROTOCOLO is fixed at build time, so a given target runs one case for all its inputs.
    switch (PROTOCOLO) {
        case 0: {
            const bool fs = parametro & 1;
            // The upper seven bits give an expected size from -64 to 63, so negative sizes are
            // tried too. With a parameter of 133, bit 0 sets fs and 133 >> 1 is 66, giving 2
            // bytes.
            const int bytes = static_cast<int>(parametro >> 1) - 64;
            // No Recusavel surrounds this case: even one of the system's own exceptions escapes
            // from it and counts as a finding.
            const bematech::TRespostaBematech d = bematech::DivideResposta(r, bytes, fs);
            bematech::RespostaFixaCompleta(r, bytes, fs);
            bematech::TemETXNoFim(r);
            // Bit 1 is also the lowest bit of the size above, so this last flag is true just when
            // the size is odd.
            bematech::TextoErroStatus(d.ST1, d.ST2, d.ST3, fs, parametro & 2);
            bematech::BCDParaTexto(d.Dados);
            break;
        }
        case 1: {
            // The first NUL parts the command from its reply: "A", NUL, "BC" gives "A" and "BC".
            // Without a NUL the command is empty and the whole text is the reply.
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
                // The remainder keeps the index within the six versions. A parameter of 8 picks
                // swdB (8 % 6 = 2) and, having bit 3 set, passes 1.0 to the next call.
                const sweda::TSwedaStatus s = sweda::LeStatus(r, versoes[parametro % 6]);
                sweda::EstadoDoStatus(s, (parametro & 8) ? 1.0 : -1.0);
                // The parameter serves here as a character as well, and the call is reached only
                // if the status above was not refused.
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
                // An empty reply has no first character, so NUL takes its place.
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
        // The protocols below: the parameter also places the start of the field the driver reads
        // (a number, a rate, a register) within the reply.
        case 9:
            fuzz::Recusavel([&] {
                yanco::RespostaCompleta(r);
                const std::string d = yanco::DadosResposta(r);
                yanco::ComandoDoFrame(r);
                // The message is looked up from at most the first three characters of the
                // extracted data; a shorter text gives what there is.
                yanco::MensagemErro(d.substr(0, 3));
                yanco::ValorRegistro(d);
                // The remainder by size plus one keeps the start between 0 and the reply's length.
                // With 5 bytes and a parameter of 200, 200 % 6 = 2 starts at the third byte. A
                // start past the end would make substr throw std::out_of_range, which Recusavel
                // does not catch.
                TaxaNosDadosDaReducao(yanco::ValorRegistro(r.substr(parametro % (r.size() + 1))));
            });
            break;
        case 10:
            fuzz::Recusavel([&] {
                schalter::ComandoDoFrame(r);
                schalter::MensagemErro(parametro, "Schalter");
                const std::string campo = r.substr(parametro % (r.size() + 1));
                schalter::Numero(campo);
                // The same field is read as a whole number and as a decimal, and only the decimal
                // goes on into the Z data as a rate.
                TaxaNosDadosDaReducao(schalter::Decimal(campo));
            });
            break;
        case 11:
            fuzz::Recusavel([&] {
                const std::string t = mecaf::TextoResposta(r);
                mecaf::ComandoDoFrame(r);
                mecaf::MensagemErro(mecaf::NumeroErro(t));
                // Here the parameter is not reduced to the text's length, so positions up to 255
                // are asked for, even beyond its end.
                mecaf::Par(t, parametro);
                mecaf::Dinheiro(r.substr(parametro % (r.size() + 1)));
            });
            break;
        case 12:
            fuzz::Recusavel([&] {
                dataregis::LeFrame(r);
                dataregis::BlocosValidos(r);
                const std::string d = dataregis::ExtraiResposta(r);
                dataregis::AnalisaLeitura(r);
                dataregis::MensagemErro(d.empty() ? '\0' : d[0]);
                dataregis::EstadoDaLetra(static_cast<char>(parametro));
                dataregis::Familia(d);
                // The field is cut from the extracted data, so the remainder uses that text's
                // length and not the reply's.
                campos::Centesimos(d.substr(parametro % (d.size() + 1)));
            });
            break;
        case 13:
            fuzz::Recusavel([&] {
                icash::AnalisaLeitura(r, parametro & 1);
                const std::string d = icash::Dados(r);
                icash::TrocaNulos(d);
                // One byte plays both status characters, and its bit 0 has already set the flag of
                // AnalisaLeitura.
                icash::MensagemST1(static_cast<char>(parametro), "ICash");
                icash::MensagemST2(static_cast<char>(parametro), "ICash");
                icash::EstadoDoST1(static_cast<char>(parametro));
                // The amounts the driver reads, as whole replies and as fields of one.
                campos::Centesimos(fuzz::Texto(dados, tamanho));
                campos::Centesimos(d);
                campos::Centesimos(campos::Trecho(d, 8, 20));
            });
            break;
        case 14:
            fuzz::Recusavel([&] {
                quattro::RespostaCompleta(r);
                quattro::ClassificaResposta(r, campos::Trecho(r, 9, 12));
                quattro::MensagemRecusa(parametro);
                // The register is named by the parameter in decimal, "0" to "255", and whatever
                // text is found for it is then read as an amount.
                campos::Centesimos(quattro::ValorRegistro(r, std::to_string(parametro)));
            });
            break;
    }
    return 0;
}
