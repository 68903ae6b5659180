/*
 * Drives a fiscal printer by overriding the virtual calls of TBrioECFClass. Text commands are
 * framed by MontaFrame under a running sequence number and go out through EnviaComando_ECF.
 * Readings ask for a register with RetornaInfoECF, and private helpers cut texts, amounts and
 * dates out of its answer. Those answers are kept in a cache the driver owns, which must not
 * outlive a command that changes the printer, or stale totals would be reported. Memory files take
 * another path, through functions of a dynamic library that need the library loaded and the port
 * handed over first.
 */
#pragma once
// Driver of the Sweda fiscal printers of the STX block command set (model ecfSwedaSTX).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ecf/BrioECFClass.h"
#include "platform/dll/Dll.h"

namespace ecf {

// One answer of an information register kept until a command changes the printer.
struct TBrioECFSwedaInfo34 {
    // Key that AchaSecao searches by; two items with the same key would make the result depend on
    // search order, so a section should be stored once.
    std::string FSecao;
    std::string FDados;
};

// Owns its items through unique_ptr, so growth of the vector moves only the pointers. An item
// obtained from GetObject therefore stays at its address after a later Add, but not after Clear.
class TBrioECFSwedaCache {
public:
    // Yields a position for GetObject and SetObject. The position means nothing once Clear has
    // run, so look the section up again rather than keeping the number.
    int AchaSecao(const std::string& Secao) const;
    // Takes ownership: the caller has to std::move the item in and is left with an empty pointer.
    int Add(std::unique_ptr<TBrioECFSwedaInfo34> Item);
    // The pointer returned is borrowed and must not be deleted. The index is checked by at(): -1
    // turns into the largest size_t and throws std::out_of_range instead of reading outside the
    // vector. Being const protects only the vector, so the item itself can still be modified
    // through the pointer.
    TBrioECFSwedaInfo34* GetObject(int Indice) const { return fItens.at(static_cast<size_t>(Indice)).get(); }
    // Takes ownership of the replacement; do not go on using a pointer fetched earlier for the
    // same index.
    void SetObject(int Indice, std::unique_ptr<TBrioECFSwedaInfo34> Item);
    int Count() const { return static_cast<int>(fItens.size()); }
    // Destroys the items too, so every pointer taken from GetObject dangles afterwards.
    void Clear() { fItens.clear(); }

private:
    std::vector<std::unique_ptr<TBrioECFSwedaInfo34>> fItens;
};

// One object stands for one printer conversation: the sequence number, the failure count and the
// cached answers belong together and have no lock around them. The unique_ptr member also makes
// the class impossible to copy, so two drivers cannot share a cache.
class TBrioECFSwedaSTX : public TBrioECFClass {
public:
    explicit TBrioECFSwedaSTX(TBrioECFComponenteBase* AOwner);
    // Overrides a virtual destructor, so deleting the driver through a TBrioECFClass pointer still
    // releases the cache and the library member.
    ~TBrioECFSwedaSTX() override;

    uint8_t Seq() const { return fsSEQ; }
    // Stores the value with no range check. Since MontaFrame advances the number, framing the same
    // command twice gives two different frames; set the number back here when the earlier one is
    // needed again.
    void SetSeq(uint8_t Value) { fsSEQ = Value; }
    const std::string& VerProtocolo() const { return fsVerProtocolo; }
    // Gives a read-only view that lives as long as the driver. It dereferences fsCache34 with no
    // test, so that pointer must never be null.
    const TBrioECFSwedaCache& Cache() const { return *fsCache34; }

    // Advances the sequence and frames the command (empty command: empty frame, same sequence).
    std::string MontaFrame(const std::string& cmd);

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both arguments are non-const references: the check may alter the reply gathered so far and
    // move the deadline the caller is waiting on.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;
    bool VerificaFimImpressao(rtl::TDateTime& TempoLimite) override;
    std::string RetornaInfoECF(const std::string& Registrador) override;

    TBrioECFEstado Estado() override;
    bool GavetaAberta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool ParamDescontoISSQN() override;
    std::string NumReducoesZRestantes() override;
    std::string NumCOOInicial() override;
    std::string SubModeloECF() override;
    std::string NumSerieMFD() override;

    rtl::TDateTime DataHora() override;
    // Counters and identifiers come back as text, which can hold leading zeros that an integer
    // would lose; convert before comparing them as numbers.
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumLoja() override;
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
    std::string PAF() override;
    rtl::TDateTime DataMovimento() override;
    rtl::TDateTime DataHoraUltimaReducaoZ() override;
    double GrandeTotal() override;
    std::string NumCRO() override;
    std::string NumCCF() override;
    std::string NumGNF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    std::string NumCFC() override;
    std::string NumGNFC() override;
    std::string NumCRZ() override;
    std::string NumCFD() override;
    std::string NumNCN() override;
    double VendaBruta() override;
    double TotalTroco() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosISSQN() override;
    double TotalAcrescimosOPNF() override;
    double TotalCancelamentosOPNF() override;
    double TotalDescontosOPNF() override;
    int NumUltItem() override;
    double TotalSubstituicaoTributaria() override;
    double TotalNaoTributado() override;
    double TotalIsencao() override;
    double TotalSubstituicaoTributariaISSQN() override;
    double TotalNaoTributadoISSQN() override;
    double TotalIsencaoISSQN() override;

    // Tables.
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    using TBrioECFClass::AchaICMSAliquota;
    // The using line above is needed because declaring one overload hides the base class ones of
    // the same name. The rate is a non-const reference, so the text may come back changed and a
    // string literal cannot be passed.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void CarregaTotalizadoresNaoTributados() override;
    void LerTotaisTotalizadoresNaoTributados() override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    // Descricao may be rewritten for the caller, so pass a named string and read it again after
    // the call.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;

    // Readings.
    std::string DadosUltimaReducaoZ() override;
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    // In a definition that keeps this parameter name, DataHora means the argument and hides the
    // method DataHora(); the printer's clock then needs this->DataHora().
    void ReducaoZ(rtl::TDateTime DataHora) override;
    using TBrioECFClass::MudaHorarioVerao;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    // Two plain integers select this overload: (1, 10, true) asks for reductions 1 to 10. Dates
    // have to arrive as TDateTime to reach the other one.
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMFDSerial(int COOInicial, int COOFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos) override;
    void LeituraMFDSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                          TBrioECFTipoDocumentoSet Documentos) override;

    // Cheques.
    bool ChequePronto() override { return true; }
    // ChequePronto above answers true without asking the printer, so a loop waiting on it ends at
    // once and gives no proof that a cheque is in place.
    std::string LeituraCMC7() override;
    // Memory files through the maker's library CONVECF.DLL (BrioECFSwedaSTXArquivos.cpp).
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade) override;
    // Here the range is a pair of counter values, and TipoContador tells which counter they belong
    // to; the date form above has no need of it.
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                        TBrioECFTipoContador TipoContador) override;
    void ArquivoMF_Binario_DLL(const std::string& NomeArquivo) override;
    // The limits are text, so a single signature serves different kinds of range; Tipo has to
    // agree with what the two strings hold.
    void ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                const std::string& StrInicial, const std::string& StrFinal) override;
    void PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& DirArquivos,
                          const std::string& NumeroSerie) override;
    // "Cod.: n" and the library's text for the code.
    static std::string DescricaoErroDLL(int Codigo);
    void CorrigeEstadoErro(bool Reducao) override;
    void CancelaImpressaoCheque() override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    // The base overloads of VendeItem stay callable on this class only through the using line
    // above.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                       const std::string& TipoDescontoAcrescimo, int NumItem) override;
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    // The parameter Valor hides the private helper Valor() in a body that keeps the name, so a
    // register amount read there needs this->Valor().
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaItemVendido(int NumItem) override;
    void CancelaCupom(int NumCOOCancelar) override;

    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaNaoFiscal() override;
    // Gathers the arguments of the item, payment and closing calls above, but has none for the
    // consumer's document, name and address that AbreNaoFiscal accepts.
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;

    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;

    void CortaPapel(bool CorteParcial) override;
    void AbreGaveta() override;
    void IdentificaOperador(const std::string& Nome) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;
    std::string TraduzirTag(const std::string& ATag) override;
    std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) override;

private:
    void Loga(const std::string& Texto);
    // Trims the piece unless Apara is false; pass false where blanks are part of the field.
    std::string Campo(const std::string& Registrador, size_t De, size_t Tamanho, bool Apara = true);
    // Digits as an amount in cents; ApararDados: the positions count in the trimmed data.
    double Valor(const std::string& Registrador, size_t De, size_t Tamanho, bool ApararDados = true);
    rtl::TDateTime DataDe(const std::string& Registrador, size_t Dia, bool ComHora);
    void EnviaConsumidor(const char* Flag);
    // The reply's ">" data as the lines of a serial reading.
    void LeituraSerial(const std::string& Comando, int TempoMinimo, rtl::TStringList& Linhas);

    // Has no initial value here, unlike fsFalhasRX, so the constructor must set it before the
    // first frame. As a uint8_t it holds 0 to 255.
    uint8_t fsSEQ;
    std::string fsVerProtocolo;
    std::unique_ptr<TBrioECFSwedaCache> fsCache34;
    std::string fsRespostasComando;
    uint8_t fsFalhasRX = 0;
    bool fsPoucoPapel = false;
    std::string fsSubModelo;
    std::string fsApplicationPath;

    // Has to run before any xECF_ pointer is used, AbrePortaDLL included, since they all start out
    // null.
    void CarregaFuncoesDLL();
    void AbrePortaDLL();
    // The port handed to the library around Chamada; then the file, when named, must exist.
    void ExecutaDLL(const std::string& NomeArquivo, const std::string& Funcao, const std::function<void()>& Chamada);
    // Takes both limits as text, so date and counter ranges can share it; ErroReproducao is the
    // caller's own wording for a failure.
    void ReproduzMemoria(const std::string& Tipo, const std::string& Inicial, const std::string& Final,
                         const std::string& NomeArquivo, bool ComMF, const char* ErroReproducao);

    // Must stay loaded for as long as the pointers below are in use, because they point into its
    // code.
    dll::TBiblioteca fsBibliotecaDLL;
    using TAbreConnect = int (*)(int, const char*);
    using TSemArgs = int (*)();
    using TDownloadMFD = int (*)(const char*, const char*, const char*, const char*, const char*);
    using TArquivo = int (*)(const char*);
    using TCAT52 = int (*)(const char*, const char*);
    using TReproduzir = int (*)(const char*, const char*, const char*, const char*, const char*);
    // Calling one of these while null is undefined behaviour. Their types must match the library's
    // exports exactly: the compiler cannot check an address found at run time, and a wrong
    // parameter list would corrupt the call.
    TAbreConnect xECF_AbreConnectC = nullptr;
    TDownloadMFD xECF_DownloadMFD = nullptr;
    TCAT52 xECF_GeraRegistrosCAT52MFD = nullptr;
    TArquivo xECF_DownloadMF = nullptr;
    TReproduzir xECF_ReproduzirMemoriaFiscalMFD = nullptr;
    TSemArgs xECF_FechaPortaSerial = nullptr;
};

// Including this header registers nothing by itself; the program has to call this function.
void RegistraDriverSwedaSTX();

}  // namespace ecf
