#pragma once
// Enumerations and the formatting-tag vocabulary shared by the printer family.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ecf {

enum TBrioECFEstado {
    estNaoInicializada,  // component inactive
    estDesconhecido,     // active, state not read yet
    estLivre,
    estVenda,
    estPagamento,
    estRelatorio,
    estBloqueada,  // today's Z reduction done
    estRequerZ,
    estRequerX,
    estNaoFiscal
};

enum TBrioECFTipoDocumento {
    docRZ,
    docLX,
    docCF,
    docCFBP,
    docCupomAdicional,
    docCFCancelamento,
    docCCD,
    docAdicionalCCD,
    docSegViaCCD,
    docReimpressaoCCD,
    docEstornoCCD,
    docCNF,
    docCNFCancelamento,
    docSangria,
    docSuprimento,
    docEstornoPagto,
    docRG,
    docLMF,
    docTodos,
    docNenhum
};

// A set of document kinds: TBrioECFTipoDocumentoSet{docTodos}.
class TBrioECFTipoDocumentoSet {
public:
    TBrioECFTipoDocumentoSet() = default;
    TBrioECFTipoDocumentoSet(std::initializer_list<TBrioECFTipoDocumento> docs) {
        for (auto d : docs) Incluir(d);
    }
    bool Contem(TBrioECFTipoDocumento d) const { return (FBits >> d) & 1u; }
    void Incluir(TBrioECFTipoDocumento d) { FBits |= 1u << d; }
    void Excluir(TBrioECFTipoDocumento d) { FBits &= ~(1u << d); }
    bool Vazio() const { return FBits == 0; }
    uint32_t Bits() const { return FBits; }
    friend bool operator==(TBrioECFTipoDocumentoSet a, TBrioECFTipoDocumentoSet b) { return a.FBits == b.FBits; }

private:
    uint32_t FBits = 0;
};

// Of a fixed width: the number read from the settings may be any, and is refused as a model
// without a driver.
enum TBrioECFModelo : int {
    ecfNenhum,
    ecfNaoFiscal,
    ecfBematech,
    ecfSweda,
    ecfDaruma,
    ecfSchalter,
    ecfMecaf,
    ecfYanco,
    ecfDataRegis,
    ecfUrano,
    ecfICash,
    ecfQuattro,
    ecfFiscNET,
    ecfEpson,
    ecfNCR,
    ecfSwedaSTX,
    ecfEscECF,
    ecfECFVirtual
};

enum TBrioECFFinalizaArqMFD { finMF, finMFD, finTDM, finRZ, finRFD, finNFP, finNFPTDM, finSintegra, finSPED };
enum TBrioECFTipoContador { tpcCOO, tpcCRZ };
enum TBrioECFTipoDownloadMFD { tdmfdTotal, tdmfdData, tdmfdCOO };
enum TBrioECFCHQEstado { chqIdle, chqPosicione, chqImprimindo, chqFimImpressao, chqRetire, chqAutenticacao };
enum TBrioAlinhamento { alDireita, alEsquerda, alCentro };
// State of the wait-message window.
enum TBrioFormMsgEstado { fmsNenhum, fmsProcessando, fmsConcluido, fmsAbortado };

// Names of the values as written in the code ("estPagamento", "ecfBematech", "docRZ").
std::string EstadoToStr(TBrioECFEstado e);
std::string ModeloToStr(TBrioECFModelo m);
std::string TipoDocumentoToStr(TBrioECFTipoDocumento d);

// One formatting tag the component knows: its text ("<e>", "</fn>", "<ean13>"),
// whether it encloses a text up to its closing tag, and its help text.
struct TBrioECFTag {
    const char* Nome;
    bool Bloco;
    const char* Ajuda;
};
// Every tag, in the order the tag list reports them.
const std::vector<TBrioECFTag>& BrioECFTags();
// The sixteen bar-code block tags, "<ean8>" to "<qrcode>".
const std::vector<std::string>& BrioECFTagsCodBarra();

}  // namespace ecf
