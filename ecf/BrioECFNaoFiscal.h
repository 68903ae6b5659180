#pragma once
// Driver of an ordinary text printer standing in for a fiscal printer: the
// fiscal memory is emulated in a settings file ("BrioECF" + number + ".INI")
// and every document prints as plain text. Lines of an opening document go
// to a journal (".BUF") before the memory is saved and leave it only once
// printed, so a crash in between prints them at the next activation.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ecf/BrioECFClass.h"
#include "platform/rtl/DurableFile.h"

namespace ini {
class TCustomIniFile;
}

namespace ecf {

struct TBrioECFNaoFiscalAliquota {
    double fsAliquota = 0;
    bool fsISS = false;
    double fsTotalDia = 0;
    std::string fsDescricao;
};

struct TBrioECFNaoFiscalFormaPagamento {
    std::string fsDescricao;
    double fsTotalDia = 0;
    std::string fsIndice;
};

struct TBrioECFNaoFiscalComprovanteNaoFiscal {
    std::string fsDescricao;
    double fsTotalDia = 0;
    std::string fsIndice;
};

struct TBrioECFNaoFiscalItemCupom {
    std::string fsDescricao;
    double fsValorUnit = 0;
    double fsQtd = 0;  // 0 once cancelled
    int32_t fsPosAliq = 0;
    std::string fsCodigo;
    double fsBaseICMS = 0;  // net amount in the rate's day total
    double fsDesconto = 0;  // signed: discount negative, surcharge positive
};

struct TBrioECFNaoFiscalPagamentoCupom {
    double fsValorPago = 0;  // change is a negative line on position 0
    int32_t fsPosFPG = 0;
};

struct TBrioECFNaoFiscalCNFCupom {
    double fsValor = 0;
    int32_t fsPosCNF = 0;
};

using TBrioECFNaoFiscalAliquotas = std::vector<TBrioECFNaoFiscalAliquota>;
using TBrioECFNaoFiscalFormasPagamento = std::vector<TBrioECFNaoFiscalFormaPagamento>;
using TBrioECFNaoFiscalComprovantesNaoFiscais = std::vector<TBrioECFNaoFiscalComprovanteNaoFiscal>;
using TBrioECFNaoFiscalItensCupom = std::vector<TBrioECFNaoFiscalItemCupom>;
using TBrioECFNaoFiscalPagamentosCupom = std::vector<TBrioECFNaoFiscalPagamentoCupom>;
using TBrioECFNaoFiscalCNFsCupom = std::vector<TBrioECFNaoFiscalCNFCupom>;

// The part of the emulated memory that an operation changes; a copy of it,
// with the state, is the snapshot put back when the operation fails.
struct TBrioECFNaoFiscalMemoria {
    bool fsVERAO = false;
    rtl::TDateTime fsDia = 0;
    int32_t fsReducoesZ = 0;
    int32_t fsLeiturasX = 0;
    int32_t fsCuponsCancelados = 0;
    double fsCuponsCanceladosTotal = 0;  // coupons and items cancelled in the day
    double fsDescontosTotal = 0;         // the day's discounts, items' and subtotals'
    double fsAcrescimosTotal = 0;        // and surcharges
    int32_t fsCOOInicial = 0;
    int32_t fsCOOFinal = 0;
    int32_t fsNumCupom = 0;
    int32_t fsNumGNF = 0;
    int32_t fsNumGRG = 0;
    int32_t fsNumCDC = 0;
    int32_t fsNumCER = 0;
    double fsGrandeTotal = 0;
    double fsVendaBruta = 0;
    int32_t fsNumCCF = 0;
    double fsSubTotal = 0;
    double fsTotalPago = 0;
    TBrioECFTipoDocumento fsUltimoDocumento = docNenhum;
    TBrioECFNaoFiscalAliquotas fsAliquotas;
    TBrioECFNaoFiscalFormasPagamento fsFormasPagamento;
    TBrioECFNaoFiscalComprovantesNaoFiscais fsComprovantesNaoFiscais;
    TBrioECFNaoFiscalItensCupom fsItensCupom;
    TBrioECFNaoFiscalPagamentosCupom fsPagamentosCupom;
    TBrioECFNaoFiscalCNFsCupom fsCNFCupom;
};

class TBrioECFNaoFiscal : public TBrioECFClass {
public:
    explicit TBrioECFNaoFiscal(TBrioECFComponenteBase* AOwner);
    ~TBrioECFNaoFiscal() override;

    // Settings file named by the user; empty gives "BrioECF" + number + ".INI"
    // in the program's folder.
    std::string NomeArqINI() const;
    void SetNomeArqINI(const std::string& value) { fsNomeArqINI = value; }

    // Fills one letter of an item-line mask with a value (left-aligned, or
    // right-aligned from its end); positions of other letters keep `linha`.
    static std::string PreencheMascaraItem(const std::string& linha, const std::string& mascara, char letra,
                                           bool direita, const std::string& valor);

    // Called once the lines of an opening document are in the journal and the
    // memory is saved, just before they print.
    std::function<void()> OnJornalGravado;

    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumSerie() override;
    std::string NumVersao() override;
    double Subtotal() override;
    double TotalPago() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string Cliche() override;
    std::string UsuarioAtual() override;
    rtl::TDateTime DataHoraSB() override;
    std::string SubModeloECF() override;
    std::string PAF() override;
    rtl::TDateTime DataMovimento() override;
    double GrandeTotal() override;
    std::string NumCRO() override;
    std::string NumCCF() override;
    std::string NumGNF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    double VendaBruta() override;
    // The emulated memory also answers these, which a fiscal printer reports.
    std::string NumCRZ() override;
    std::string NumCOOInicial() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalAcrescimos() override;
    double TotalSubstituicaoTributaria() override;
    double TotalNaoTributado() override;
    double TotalIsencao() override;
    TBrioECFEstado Estado() override;
    // The kind of the last document opened, as the memory keeps it.
    TBrioECFTipoDocumento TipoUltimoDocumento() override { return fs.fsUltimoDocumento; }
    bool HorarioVerao() override;
    bool Arredonda() override;

    std::string EnviaComando_ECF(const std::string& cmd) override;

    void Ativar() override;
    void Desativar() override;

    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    using TBrioECFClass::AchaICMSAliquota;
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void ProgramaAliquota(double Aliquota, char Tipo = 'T', const std::string& Posicao = {}) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    TBrioECFFormaPagamento* AchaFPGDescricao(const std::string& Descricao, bool BuscaExata = false,
                                             bool IgnorarCase = true, bool IgnorarAcentos = false) override;
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado = true,
                                const std::string& Posicao = {}) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    TBrioECFComprovanteNaoFiscal* AchaCNFDescricao(const std::string& Descricao, bool BuscaExata = false,
                                                   bool IgnorarCase = true) override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo = {},
                                      const std::string& Posicao = {}) override;

    void AbreCupom() override;
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo = 0,
                   const std::string& Unidade = {}, const std::string& TipoDescontoAcrescimo = "%",
                   const std::string& DescontoAcrescimo = "D", int CodDepartamento = -1) override;
    void SubtotalizaCupom(double DescontoAcrescimo = 0, const std::string& MensagemRodape = {}) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao = {},
                         bool ImprimeVinculado = false, int CodMeioPagamento = 0) override;
    void FechaCupom(const std::string& Observacao = {}, int IndiceBMP = 0) override;
    void CancelaCupom(int NumCOOCancelar = 0) override;
    void CancelaItemVendido(int NumItem) override;
    void AbreNaoFiscal(const std::string& CPF_CNPJ = {}, const std::string& Nome = {},
                       const std::string& Endereco = {}) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs = {}) override;
    void AbreGaveta() override;
    void LeituraX() override;
    void ReducaoZ(rtl::TDateTime DataHora = 0) override;
    // The day's figures as the last Z closed them (kept in a ".RDZ" file beside
    // the memory file); empty before the first Z.
    std::string DadosUltimaReducaoZ() override;
    void AbreRelatorioGerencial(int Indice = 0) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP = 0) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void CortaPapel(bool CorteParcial = false) override;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;

private:
    // Settings file.
    void LeArqINI();
    void GravaArqINI(bool criar = false);
    void GravaParcial(const std::function<void(ini::TCustomIniFile&)>& escreve);
    // The settings file as last read or written, parsed; read again when the
    // file on disk is no longer the one written (another program changed it).
    ini::TCustomIniFile& ArquivoMemoria();
    void GuardaIdentidadeArquivo();
    void EscreveVariaveis(ini::TCustomIniFile& ini);
    void EscreveListas(ini::TCustomIniFile& ini);
    void AvisoLegal();

    // Snapshot of the memory.
    void TiraSnapshot();
    void RestauraSnapshot();

    // Print journal and printing.
    void AbreJornal();
    void FechaJornal();
    void GravaBufferNoJornal();
    bool SincronizaJornal();
    void DescartaJornalDesde(size_t linhas);
    void ImprimeBuffer();
    void EnviaTexto(const std::string& texto);

    // Layout.
    std::string Centraliza(const std::string& texto, char preenche = ' ') const;
    std::string Preenche(const std::string& texto, char preenche = ' ') const;
    std::string Justifica(const std::string& texto) const;
    std::string Expandido(const std::string& texto, bool centralizado) const;
    std::string LinhaSimples() const;
    std::vector<std::string> CabecalhoDocumento() const;
    void AdicionaRodape();
    void AdicionaLinhasCortadas(const std::string& texto);
    void AdicionaContadores(bool Reducao);
    // Whether the receipt open is a withdrawal (its items are all "SANGRIA").
    bool Retirada() const;
    std::string AjustaLinhas(const std::string& texto) const;
    double TotalItem(double Qtd, double ValorUnitario) const;
    double SomaTotaisAliquotas() const;

    // Opening a document (header, counters, journal, save, print).
    void AbreDocumento(bool novoDia);
    void RegistraDocumento(const std::function<void()>& altera);
    void AlteraMemoria(const std::function<void()>& altera,
                       const std::function<void(ini::TCustomIniFile&)>& grava);
    void DescarregaTabelas();
    void LimpaDocumento();
    // Writes the Z data of the day being closed into the ".RDZ" file.
    void GuardaDadosReducaoZ();
    void LeComandosGaveta();
    void LeComandosCorte();

    std::string fsNomeArqINI;
    std::unique_ptr<ini::TCustomIniFile> fsArquivo;
    std::unique_ptr<rtl::TDurableFile> fsMemoria;  // puts the file in place, one sync a save
    struct TIdentidadeArquivo {
        unsigned long long dispositivo = 0, inode = 0;
        long long tamanho = -1, segundos = 0, nanos = 0;
        bool operator==(const TIdentidadeArquivo&) const = default;
    } fsIdentidade;
    FILE* fsArqBuf = nullptr;
    std::string fsNomeArqBuf;
    std::vector<std::string> fsJornal;  // lines in the journal not yet printed
    std::vector<std::string> fsBuffer;
    std::string fsArqINI;
    std::string fsNumSerie, fsNumECF, fsIE, fsCNPJ, fsPAF, fsIM;
    int32_t fsCRO = 1;
    std::vector<std::string> fsCabecalho;
    std::vector<std::string> fsCabecalhoItem;
    std::string fsMascaraItem;
    std::string fsGavetaCmd, fsCortaPapelCompletoCmd, fsCortaPapelParcialCmd;
    std::string fsAvisoLegal = "SIM";
    std::string fsEXEName;
    TBrioECFNaoFiscalMemoria fs;   // the emulated memory
    TBrioECFNaoFiscalMemoria fsw;  // its snapshot
    TBrioECFEstado fswEstado = estNaoInicializada;
    int32_t fsItensCount = -1;
    std::string fsCmdImpCondensado, fsCmdImpExpandidoUmaLinha, fsCmdImpFimExpandido, fsCmdImpZera;
};

}  // namespace ecf
