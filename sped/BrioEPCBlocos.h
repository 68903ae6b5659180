#pragma once
// Types shared by the blocks of the EFD-Contribuições (PIS/COFINS) file:
// coded fields and their codes, and the base of every block writer (line
// formatting, per-register tally for block 9, the block's line count).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped::epc {

using rtl::Currency;
using rtl::TDateTime;
using sped::Cada;
using sped::TBrioIndEmit;
using sped::TBrioIndFrt;
using sped::TBrioIndMov;
using sped::TBrioIndMovFisica;
using sped::TBrioIndOper;
using sped::TBrioIndPgto;
using sped::TBrioApuracaoIPI;
using sped::TBrioTipoItem;
using sped::TContagemRegistros;
using sped::TOpenBlocos;
using sped::TRegistroLista;
using sped::TVariant;

class EBrioSPEDPisCofinsException : public EBrioSPEDException {
public:
    using EBrioSPEDException::EBrioSPEDException;
};

// Layout version of register 0000 (codes 001 to 006); vlNenhum writes nothing.
enum class TBrioVersaoLeiaute : uint8_t { vlVersao100, vlVersao101, vlVersao200, vlVersao201, vlVersao202, vlVersao310, vlNenhum };
enum class TBrioTipoEscrituracao : uint8_t { tpEscrOriginal, tpEscrRetificadora };
enum class TBrioIndSitEsp : uint8_t { indSitAbertura, indSitCisao, indSitFusao, indSitIncorporacao, indSitEncerramento, indNenhum };
enum class TBrioIndNatPJ : uint8_t { indNatPJSocEmpresariaGeral, indNatPJSocCooperativa, indNatPJEntExclusivaFolhaSal, indNatPJSocEmpresariaGeralSCP, indNatPJSocCooperativaSCP, indNatPJSocContaParticipante };
enum class TBrioIndAtividade : uint8_t { indAtivIndustrial, indAtivPrestadorServico, indAtivComercio, indAtivoFincanceira, indAtivoImobiliaria, indAtivoOutros };
enum class TBrioCodIncTrib : uint8_t { codEscrOpIncNaoCumulativo, codEscrOpIncCumulativo, codEscrOpIncAmbos, codNenhum };
enum class TBrioIndAproCred : uint8_t { indMetodoApropriacaoDireta, indMetodoDeRateioProporcional, indNenhum };
enum class TBrioCodTipoCont : uint8_t { codIndTipoConExclAliqBasica, codIndTipoAliqEspecificas, codNenhum };
enum class TBrioIndRegCum : uint8_t { codRegimeCaixa, codRegimeCompetEscritConsolidada, codRegimeCompetEscritDetalhada, codNenhum };
enum class TBrioIndTipoOper : uint8_t { itoContratado, itoPrestado };
enum class TBrioIndEmitenteDF : uint8_t { iedfProprio, iedfTerceiro };
// Situation of a document (A100, C100).
enum class TBrioSituacaoDF : uint8_t { sdfRegular, sdfExtRegular, sdfCancelado, sdfExtCancelado, sdfDenegado, sdfInutilizado, sdfComplementar, sdfExtComplementar, sdfEspecial };
// Situation of the documents of a 1900 row.
enum class TBrioCodSitF : uint8_t { csffRegular, csffExtRegular, csffCancelado, csffExtCancelado, csffDenegado, csffInutilizado, csffComplementar, csffExtComplementar, csffEspecial };
enum class TBrioIndEscrituracao : uint8_t { IndEscriConsolidado, IndEscriIndividualizado };
enum class TBrioIndRec : uint8_t { crClientes, crAdministradoraCartao, crTituloCredito, crDocumentoFiscal, crItemVendido, crOutros };

// Situations of PIS and COFINS: the value is the code; the first value is
// "not set" and writes nothing.
enum class TBrioCstPis : uint8_t {
    stpisNenhum = 0, stpis01 = 1, stpis02, stpis03, stpis04, stpis05, stpis06, stpis07, stpis08, stpis09,
    stpis49 = 49, stpis50, stpis51, stpis52, stpis53, stpis54, stpis55, stpis56,
    stpis60 = 60, stpis61, stpis62, stpis63, stpis64, stpis65, stpis66, stpis67,
    stpis70 = 70, stpis71, stpis72, stpis73, stpis74, stpis75, stpis98 = 98, stpis99 = 99
};
enum class TBrioCstCofins : uint8_t {
    stcofinsNenhum = 0, stcofins01 = 1, stcofins02, stcofins03, stcofins04, stcofins05, stcofins06, stcofins07,
    stcofins08, stcofins09, stcofins49 = 49, stcofins50, stcofins51, stcofins52, stcofins53, stcofins54,
    stcofins55, stcofins56, stcofins60 = 60, stcofins61, stcofins62, stcofins63, stcofins64, stcofins65,
    stcofins66, stcofins67, stcofins70 = 70, stcofins71, stcofins72, stcofins73, stcofins74, stcofins75,
    stcofins98 = 98, stcofins99 = 99
};
// The PIS or COFINS situation of a numeric code; false (value untouched)
// for a number that is no situation.
bool CstPisDeCodigo(int Codigo, TBrioCstPis& Valor);
bool CstCofinsDeCodigo(int Codigo, TBrioCstCofins& Valor);

// ICMS situation of an item (written with the national origin).
enum class TBrioCstIcms : uint8_t { sticmsNenhum, sticmsTributadaIntegralmente, sticmsTributadaComCobracaPorST, sticmsComReducao, sticmsIsenta, sticmsNaoTributada, sticmsCobradoAnteriormentePorST, sticmsComReducaoPorST };
enum class TBrioCstIpi : uint8_t {
    stipiNenhum, stipiEntradaRecuperacaoCredito, stipiEntradaTributradaZero, stipiEntradaIsenta,
    stipiEntradaNaoTributada, stipiEntradaImune, stipiEntradaComSuspensao, stipiOutrasEntradas,
    stipiSaidaTributada, stipiSaidaTributadaZero, stipiSaidaIsenta, stipiSaidaNaoTributada, stipiSaidaImune,
    stipiSaidaComSuspensao, stipiOutrasSaidas
};

std::string VersaoLeiauteToStr(TBrioVersaoLeiaute Value);
std::string IndSitEspToStr(TBrioIndSitEsp Value);
std::string IndNatPJToStr(TBrioIndNatPJ Value);
std::string IndAtividadeToStr(TBrioIndAtividade Value);
std::string CodIncTribToStr(TBrioCodIncTrib Value);
std::string IndAproCredToStr(TBrioIndAproCred Value);
std::string CodTipoContToStr(TBrioCodTipoCont Value);
std::string IndRegCumToStr(TBrioIndRegCum Value);
std::string SituacaoDFToStr(TBrioSituacaoDF Value);
std::string CodSitFToStr(TBrioCodSitF Value);
std::string IndEscrituracaoToStr(TBrioIndEscrituracao Value);
std::string IndRecToStr(TBrioIndRec Value);
std::string IndPgtoToStr(TBrioIndPgto Value);
std::string CstPisToStr(TBrioCstPis Value);
std::string CstCofinsToStr(TBrioCstCofins Value);
std::string CstIcmsToStr(TBrioCstIcms Value);
std::string CstIpiToStr(TBrioCstIpi Value);

// The opening register of a block: starts without data.
class TOpenBlocoEPC : public TOpenBlocos {
public:
    TOpenBlocoEPC() { IND_MOV = TBrioIndMov::imSemDados; }
};

// Base of the block writers: the x001 line, the block's registers, the x990
// line, with the count of every register type written for block 9.
class TBlocoEPC : public TBrioSPED {
public:
    // `Inicial`: a register written before the opening one (0000 of block 0).
    TBlocoEPC(const char* Abertura, const char* Fechamento, std::initializer_list<const char*> Registros,
              const char* Inicial = nullptr);

    // Writes the whole block into its lines.
    void WriteBloco();
    // Lines written, the opening and closing lines included.
    int QTD_LIN() const { return FLinhas; }
    // 9900 rows of every register written, in the block's order.
    TContagemRegistros Contagem9900() const;
    int RegistroCount(const char* REG) const { return FContador.Valor(REG); }
    void LimpaRegistros() override;

    // Records of the block's long list (the documents of each company, with their items) kept in
    // memory at most: above this many made since the last piece, the complete ones are written
    // ahead to a file of the block, which goes into the file at their place when the block is
    // written; the line counts go with them. Only while the writer allows it (the blocks before
    // this one written, so that its checks report in the file's order); 0: never. A record is
    // complete once the next one of its list is made: the one before is not touched again.
    int LimiteAdiantamento() const { return FLimiteAdiantamento; }
    void SetLimiteAdiantamento(int Value) { FLimiteAdiantamento = Value > 0 ? Value : 0; }
    bool Adiantavel() const { return FAdiantavel; }
    void SetAdiantavel(bool Value) { FAdiantavel = Value; }

protected:
    virtual TOpenBlocos& Abertura() = 0;
    // The registers between the opening and closing lines.
    virtual void WriteRegistros() = 0;
    virtual void NovosRegistros() = 0;
    virtual void WriteRegistroInicial() {}

    void AddLinha(const char* REG, const std::string& Campos);

    // Called by the New of the long list's records and their children; true when the records of
    // the long list are to be written ahead before the next one is made.
    bool ContaPendente();
    // The records of the long list `Lista` of the company at `Pai` (each written by `Escreve`)
    // written ahead and freed; they stay in memory when no file can be made.
    template <typename Lista, typename FEscreve>
    void Adianta(int Pai, Lista& L, FEscreve Escreve) {
        AdiantaComo(Pai, [&] {
            Cada(L, Escreve);
            L.Clear();
        });
    }
    // In WriteRegistros, at the long list's place of the company at `Pai`: what was written ahead.
    void EmiteAdiantados(int Pai);
    std::string Texto(const std::string& V) const { return LFill(V); }
    std::string Inteiro(int64_t V, bool Nulo = false) const { return LFill(V, 0, Nulo); }
    std::string Data(TDateTime V) const { return LFill(V, "ddmmyyyy", true); }
    std::string Valor(Currency V, int Decimais = 2) const { return DFill(V.ToDouble(), Decimais); }
    // Empty when zero (quantity bases and rates by quantity).
    std::string ValorNulo(Currency V, int Decimais) const { return DFill(V.ToDouble(), Decimais, true); }
    std::string Var(const TVariant& V, int Decimais = 2) const { return VDFill(V, Decimais); }
    std::string VarNulo(const TVariant& V, int Decimais) const;

private:
    void AdiantaComo(int Pai, const std::function<void()>& Escreve);
    void DescartaAdiantados();

    const char* FInicial;
    const char* FAbertura;
    const char* FFechamento;
    TContadorRegistros FContador;
    int FLinhas = 0;
    // Written ahead: the file, its pieces (the company of each and where it lies), and the lines
    // of every register in it, counted into the block when it is written.
    struct TPedaco {
        int Pai;
        int64_t De, Ate;
    };
    TArquivoAdiantado FAdiantado;
    std::vector<TPedaco> FPedacos;
    TContadorRegistros FContadorAdiantado;
    int FLinhasAdiantadas = 0;
    int FLimiteAdiantamento = 0;
    int FPendentes = 0;
    bool FAdiantavel = false;
};

}  // namespace sped::epc
