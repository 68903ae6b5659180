#pragma once
// Figures of a Z reduction, and what the till wants printed in the coupon footer.
#include <cstdint>
#include <string>

#include "ecf/BrioECFTabelas.h"
#include "platform/rtl/SysUtils.h"

namespace ecf {

// -1 marks a counter or an amount as not informed.
class TBrioECFDadosRZ {
public:
    TBrioECFDadosRZ();  // creates the lists and clears
    TBrioECFDadosRZ(const TBrioECFDadosRZ&) = delete;
    TBrioECFDadosRZ& operator=(const TBrioECFDadosRZ&) = delete;

    rtl::TDateTime DataDaImpressora = 0;
    rtl::TDateTime DataHoraEmissao = 0;
    // Fiscal day; the setter keeps the date part only.
    rtl::TDateTime DataDoMovimento() const { return fsDataDoMovimento; }
    void SetDataDoMovimento(rtl::TDateTime Value);

    std::string NumeroDeSerie;
    std::string NumeroDeSerieMFD;
    std::string NumeroDoECF;
    std::string NumeroDaLoja;
    std::string NumeroCOOInicial;

    int32_t COO = -1, GNF = -1, CRO = -1, CRZ = -1, CCF = -1, CFD = -1, CDC = -1, NCN = -1, GRG = -1,
            GNFC = -1, CCDC = -1, CFC = -1;

    double ValorGrandeTotal = -1, ValorVendaBruta = -1, VendaLiquida = -1;
    double CancelamentoICMS = -1, DescontoICMS = -1, AcrescimoICMS = -1;
    double CancelamentoISSQN = -1, DescontoISSQN = -1, AcrescimoISSQN = -1;
    double CancelamentoOPNF = -1, DescontoOPNF = -1, AcrescimoOPNF = -1;
    double TotalICMS = -1, TotalISSQN = -1;
    double SubstituicaoTributariaICMS = -1, IsentoICMS = -1, NaoTributadoICMS = -1;
    double SubstituicaoTributariaISSQN = -1, IsentoISSQN = -1, NaoTributadoISSQN = -1;
    double TotalOperacaoNaoFiscal = -1;
    double TotalTroco = -1;

    TBrioECFAliquotas& TodasAliquotas() { return fsTodasAliquotas; }  // owning
    TBrioECFAliquotas& ICMS() { return fsICMS; }                      // refers to TodasAliquotas
    TBrioECFAliquotas& ISSQN() { return fsISSQN; }                    // refers to TodasAliquotas
    TBrioECFComprovantesNaoFiscais& TotalizadoresNaoFiscais() { return fsTotalizadoresNaoFiscais; }
    TBrioECFRelatoriosGerenciais& RelatorioGerencial() { return fsRelatorioGerencial; }
    TBrioECFFormasPagamento& MeiosDePagamento() { return fsMeiosDePagamento; }

    // Empties the lists; counters and amounts -1, dates 0, texts empty.
    void Clear();
    // Takes the rate over into TodasAliquotas and files it under ISSQN ("S") or ICMS.
    void AdicionaAliquota(std::unique_ptr<TBrioECFAliquota> AliqZ);
    // Derives the totals that were not read.
    void CalculaValoresVirtuais();
    // The INI-like text of DadosReducaoZ and DadosUltimaReducaoZ.
    std::string MontaDadosReducaoZ();

private:
    rtl::TDateTime fsDataDoMovimento = 0;
    TBrioECFAliquotas fsTodasAliquotas;
    TBrioECFAliquotas fsICMS{false};
    TBrioECFAliquotas fsISSQN{false};
    TBrioECFComprovantesNaoFiscais fsTotalizadoresNaoFiscais;
    TBrioECFRelatoriosGerenciais fsRelatorioGerencial;
    TBrioECFFormasPagamento fsMeiosDePagamento;
};

class TBrioECFRodapeNotaLegalDF {
public:
    bool Imprimir = false;
    bool ProgramaDeCredito = false;
    double ValorICMS = 0;
    double ValorISS = 0;
};

class TBrioECFRodapeRestaurante {
public:
    bool Imprimir = false;
    int32_t ECF = 0;
    int32_t CER = 0;
    int32_t COO = 0;
    std::string Mesa;
    bool ContaCliente = false;
};

class TBrioECFRodapeImposto {
public:
    double ValorAproximado = 0;
    double ValorAproximadoFederal = 0;
    double ValorAproximadoEstadual = 0;
    double ValorAproximadoMunicipal = 0;
    std::string Fonte;
    std::string Texto;
    std::string Chave;
    bool ModoCompacto = false;
};

// A fuel dispensing of the sale.
class TBRIORodapeAbastecimento {
public:
    int32_t Bico = 0;
    double EI = 0;  // totaliser before
    double EF = 0;  // totaliser after
    double Volume = 0;
    bool Automatico = false;
    bool Manual = false;
};

class TBRIORodapeAbastecimentos : public TBrioECFLista<TBRIORodapeAbastecimento> {
public:
    using TBrioECFLista::TBrioECFLista;
    bool Imprimir = false;
};

class TBrioECFRodape {
public:
    TBrioECFRodape() = default;
    TBrioECFRodape(const TBrioECFRodape&) = delete;
    TBrioECFRodape& operator=(const TBrioECFRodape&) = delete;

    // The setter strips a leading "MD-5:", "MD5:" or "MD5" (any case).
    const std::string& MD5() const { return fsMD5; }
    void SetMD5(const std::string& Value);

    std::string PreVenda;
    std::string Dav;
    std::string DavOs;
    std::string NF;
    std::string Placa;
    std::string QtdeKM;
    bool CupomMania = false;
    bool MinasLegal = false;
    bool ParaibaLegal = false;
    TBrioECFRodapeNotaLegalDF NotaLegalDF;
    TBrioECFRodapeRestaurante Restaurante;
    TBrioECFRodapeImposto Imposto;
    TBRIORodapeAbastecimentos PostoCombustivel;

    // What a coupon's closing empties (the MD5, the plate, the flags and the dispensings stay).
    void Clear();

private:
    std::string fsMD5;
};

}  // namespace ecf
