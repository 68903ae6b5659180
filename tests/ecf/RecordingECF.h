/*
 * Declares a driver whose public fields are the test's controls. The test fills the tables,
 * printer values and failure sets, drives the component, and then inspects the recorded calls and
 * getter counts. Overrides share two private gates, one for operations and one for value getters,
 * which apply the failure set. Table loads copy the rows into the base class's lists, and the
 * separate total reads fill in amounts later. Some operations also write back to the printer
 * values, vEstado above all, so a value set before a call may be different after it.
 */
#pragma once
// A printer driver for the component's tests: it records every operation the
// component hands it (name, arguments as text, the log label in force), can be
// told to fail any of them, answers its getters from plain fields and "reads"
// its tables from the vectors below. It never touches the device.
//
//   TBrioECF ecf;
//   auto& rec = teste::UsaGravador(ecf);            // model ecfBematech, recording driver
//   rec.Falhar.insert("EfetuaPagamento");           // EBrioECFErro "Falha simulada: EfetuaPagamento"
//   ecf.VendeItem(...);
//   EXPECT_EQ(rec.Ultima("VendeItem").Args[3], "1,235");
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecf/BrioECFClass.h"

namespace ecf {
// A forward declaration is enough because only a reference is needed here; the full type is
// included by the source file.
class TBrioECF;
}

namespace ecf::teste {

struct TChamada {
    std::string Nome;
    std::vector<std::string> Args;  // numbers as FloatToStr writes them, booleans "-1"/"0"
    // Taken inside Registra at the moment of the call, so a label changed later does not alter
    // entries already stored.
    std::string ComandoLOG;         // the driver's label when the call arrived
};

// One row of the rate table. Rows are written as positional initialisers, so the field order is
// part of the interface: a new field belongs at the end, with a default.
struct TAliquotaGravador {
    std::string Indice;
    double Aliquota;
    char Tipo;
    // Reaches the component only through LerTotaisAliquota, not when the table is loaded.
    double Total = 0;
};
struct TFormaGravador {
    std::string Indice;
    std::string Descricao;
    // Copied to the component's entry on load; the driver itself does not refuse a linked coupon
    // for a form that has false here.
    bool PermiteVinculado = true;
    double Total = 0;
};
struct TCNFGravador {
    std::string Indice;
    std::string Descricao;
    // Index of the payment form tied to this receipt. The empty default lets a row give just the
    // index and the description.
    std::string FormaPagamento{};
    double Total = 0;
    int Contador = 0;
};
// Has no total, unlike the other rows, which is why reading the totals of these reports changes
// nothing.
struct TRGGravador {
    std::string Indice;
    std::string Descricao;
    int Contador = 0;
};

// State is kept per object and without a lock, so the operations and the test's own checks must
// not run at the same time on different threads.
class TRecordingECF : public TBrioECFClass {
public:
    // Modelo becomes the model name the base class holds. UsaGravador passes its Nome here.
    explicit TRecordingECF(TBrioECFComponenteBase* AOwner, std::string Modelo = "Gravador");

    // ---- What the test sees and sets -------------------------------------
    std::vector<TChamada> Chamadas;
    // Reading a missing name with [] adds it with 0, which is harmless for a count but changes the
    // size of the map.
    std::map<std::string, int> Leituras;  // getters read, by name
    // Operations (or getters) that raise EBrioECFErro "Falha simulada: <name>".
    std::set<std::string> Falhar;
    // Operations that, once recorded, also run the base class's default.
    std::set<std::string> UsarBase;
    // Called with each recorded operation before it fails or returns.
    std::function<void(const TChamada&)> AoChamar;

    // A fresh copy, so it stays valid after Limpar or further calls.
    std::vector<std::string> Nomes() const;
    int Conta(const std::string& Nome) const;
    // The last call of that name; rtl::Exception when there is none.
    const TChamada& Ultima(const std::string& Nome) const;
    // Forgets only what was recorded. Falhar, UsarBase, AoChamar, the printer values and the
    // tables stay, so a test can set up, clear and then check a single step. References obtained
    // from Ultima are no longer valid afterwards.
    void Limpar() {
        Chamadas.clear();
        Leituras.clear();
    }

    // Printer values.
    TBrioECFEstado vEstado = estLivre;
    // Plain answers, not running sums: selling or paying leaves them as they are until the test
    // assigns new values.
    double vSubtotal = 0, vTotalPago = 0, vGrandeTotal = 0, vVendaBruta = 0, vTotalTroco = 0;
    // Returned as text with their leading zeros, so a change to the padding is visible to code
    // that compares or parses them. Opening a coupon does not advance vNumCupom, and ReducaoZ does
    // not advance vNumCRZ.
    std::string vNumSerie = "GRV0000000001", vNumCupom = "000123", vNumCRZ = "0010", vNumCRO = "001";
    std::string vCNPJ, vIE, vIM, vCliche;
    bool vGavetaAberta = false;
    bool vPoucoPapel = false;
    std::string vDadosUltimaReducaoZ;
    int vEstornaCCD = 0;
    // One set of lines serves all the serial readings; change it between calls if a test needs
    // different contents for each.
    std::vector<std::string> vLinhasLeitura{"LEITURA", "FIM"};
    // Paper out: the getters Estado and GrandeTotal go through TrataFimDePapel.
    bool SemPapel = false;
    // The formatting codes of the model, by tag ("<n>" -> "\x1bE"); others empty.
    std::map<std::string, std::string> CodigosTags;

    // Tables the Carrega* operations read.
    std::vector<TAliquotaGravador> TabelaAliquotas{
        {"01", 18, 'T'}, {"02", 12, 'T'}, {"03", 7, 'T'}, {"04", 5, 'S'}};
    // CHEQUE is the one default form without a linked coupon, so both cases can be tested without
    // editing the table.
    std::vector<TFormaGravador> TabelaFormas{
        {"01", "DINHEIRO", true}, {"02", "CHEQUE", false}, {"03", "CARTAO", true}};
    // The third row names form 03, which is CARTAO in TabelaFormas. Keep the two tables in step
    // when changing either.
    std::vector<TCNFGravador> TabelaCNF{{"01", "SANGRIA"}, {"02", "SUPRIMENTO"}, {"03", "RECEBIMENTO", "03"}};
    std::vector<TRGGravador> TabelaRG{{"01", "GERENCIAL"}, {"02", "TEF"}};
    // Indices come from the order here, so insert new units at the end if a test relies on 01 or
    // 02.
    std::vector<std::string> TabelaUnidades{"UN", "KG"};

    // Model traits drivers set.
    void SetMFD(bool v) { fpMFD = v; }
    // These setters write the base class's protected fields directly. They are not recorded, and
    // they take effect for code that reads the field after the call.
    void SetColunas(int v) { fpColunas = v; }
    void SetNumMaxLinhasRodape(int v) { fpNumMaxLinhasRodape = v; }
    void SetIdentificaConsumidorRodape(bool v) { fpIdentificaConsumidorRodape = v; }
    void SetTermica(bool v) { fpTermica = v; }

    // ---- Overrides -------------------------------------------------------
    void Ativar() override;
    void Desativar() override;

    // The getters from here to DadosUltimaReducaoZ are counted in Leituras under their method
    // names, the same names Falhar expects.
    TBrioECFEstado Estado() override;
    double Subtotal() override;
    double TotalPago() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalTroco() override;
    std::string NumSerie() override;
    std::string NumCupom() override;
    std::string NumCRZ() override;
    std::string NumCRO() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string Cliche() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    std::string DadosUltimaReducaoZ() override;

    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    // Default arguments are chosen by the static type at the call, so a call made through a
    // TBrioECFClass reference uses the defaults declared there, not these. Keep both sets equal.
    void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {}) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Descricao is a non-const reference because the base interface lets a driver change it; this
    // one does not.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                const std::string& Posicao = {}) override;
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao = {}) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    void CarregaUnidadesMedida() override;

    void AbreCupom() override;
    void LegendaInmetroProximoItem() override;
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo = 0, const std::string& Unidade = {},
                   const std::string& TipoDescontoAcrescimo = "%", const std::string& DescontoAcrescimo = "D",
                   int CodDepartamento = -1) override;
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo = 0, const std::string& DescontoAcrescimo = "D",
                                       const std::string& TipoDescontoAcrescimo = "%", int NumItem = 0) override;
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                         bool ImprimeVinculado = false, int CodMeioPagamento = 0) override;
    void EstornaPagamento(const std::string& CodFormaPagtoEstornar, const std::string& CodFormaPagtoEfetivar,
                          double Valor, const std::string& Observacao = {}) override;
    void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaCupom(int NumCOOCancelar = 0) override;
    void CancelaItemVendido(int NumItem) override;
    void CancelaItemVendidoParcial(int NumItem, double Quantidade) override;
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto = "D") override;

    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs = {}, int IndiceBMP = 0) override;
    void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                       const std::string& Endereco = {}) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                                  bool ImprimeVinculado = false) override;
    void FechaNaoFiscal(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaNaoFiscal() override;
    void CancelaItemNaoFiscal(int AItem) override;
    void Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                 const std::string& DescricaoFPG, int IndiceBMP = 0) override;
    void Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                    const std::string& DescricaoFPG, int IndiceBMP = 0) override;
    int EstornaCCD(bool Todos = true) override;

    void AbreGaveta() override;
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void SegundaViaVinculado() override;
    void ReimpressaoVinculado() override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas = 0) override;
    void CortaPapel(bool CorteParcial = false) override;
    // Both overloads have to be declared: overriding just one would hide the other from calls made
    // on this class.
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void MudaArredondamento(bool Arredondar) override;
    void PreparaTEF() override;
    void CorrigeEstadoErro(bool Reducao = true) override;

    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada = false) override;
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos = {docTodos}) override;
    // The overload is picked by argument type, integers for COO numbers and TDateTime for dates,
    // so a literal range of integers reaches this one.
    void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos = {docTodos}) override;
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = {docTodos}) override;
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = {docTodos}) override;
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = {docTodos},
                        TBrioECFFinalizaArqMFD Finalidade = finMF) override;
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos = {docTodos}, TBrioECFFinalizaArqMFD Finalidade = finMF,
                        TBrioECFTipoContador TipoContador = tpcCOO) override;
    void ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                const std::string& StrInicial = {}, const std::string& StrFinal = {}) override;

    void IdentificaOperador(const std::string& Nome) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;
    std::string RetornaInfoECF(const std::string& Registrador) override;
    std::string TraduzirTag(const std::string& ATag) override;

private:
    // Records the call, runs AoChamar, raises when told to; true when the base should run too.
    bool Registra(const std::string& Nome, std::vector<std::string> Args = {});
    // Counts a getter read and raises the simulated failure; it does not call AoChamar or add to
    // Chamadas.
    void Le(const std::string& Nome);
    // Clears Linhas and copies vLinhasLeitura into it. Callers record the operation first.
    void PreencheLinhas(rtl::TStringList& Linhas);
};

// Registers the recording driver as the driver of `Modelo` (for every
// component) and switches `ecf` to it; returns the new driver.
TRecordingECF& UsaGravador(TBrioECF& ecf, TBrioECFModelo Modelo = ecfBematech, const std::string& Nome = "Gravador");

}  // namespace ecf::teste
