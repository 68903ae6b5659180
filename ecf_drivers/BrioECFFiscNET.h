/*
 * Drives a fiscal printer by turning the calls of the base driver interface into named commands
 * with parameters, sent through one command object and answered in one response object. Both
 * objects belong to the driver and are reused from command to command, so a result has to be read
 * before the next command goes out. Small private helpers build the commands, read registers, load
 * tables and collect printed text for the public methods. Memory files take a second path, through
 * function pointers into makers' libraries that need the serial port for themselves while they
 * run. The maker and model strings are kept in the driver, and the maker string chooses between
 * the library groups.
 */
#pragma once
// Driver of the fiscal printers that speak the FiscNET text protocol (model ecfFiscNET); the
// printers of several makers are told apart by the maker and model they report.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "ecf/BrioECFClass.h"
#include "platform/dll/Dll.h"
#include "ecf_drivers/BrioECFFiscNETProtocolo.h"

namespace ecf {

class TBrioECFFiscNET : public TBrioECFClass {
public:
    explicit TBrioECFFiscNET(TBrioECFComponenteBase* AOwner);
    ~TBrioECFFiscNET() override;

    // Hands out a reference to the object the driver owns, not a copy. It is valid only while the
    // driver lives and after the pointer behind it has been filled, since it is dereferenced
    // without a null test. Whatever a caller sets here changes the same object that Envia uses.
    TBrioECFFiscNETComando& FiscNETComando() { return *fsFiscNETComando; }
    TBrioECFFiscNETResposta& FiscNETResposta() { return *fsFiscNETResposta; }
    const std::string& MarcaECF() const { return fsMarcaECF; }
    const std::string& ModeloECF() const { return fsModeloECF; }
    const std::string& ComandoVendeItem() const { return fsComandoVendeItem; }
    bool EmPagamento() const { return fsEmPagamento; }

    void Ativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    // Both arguments are non-const references, so the check can alter the answer gathered so far
    // and move the deadline of the read in progress, not merely inspect them.
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

    TBrioECFEstado Estado() override;
    TBrioECFTipoDocumento TipoUltimoDocumento() override;
    bool Arredonda() override;
    std::string PAF() override;
    std::string NumVersao() override;
    // Counters come back as text, here and in the methods below that return strings. Compare them
    // by numeric value where the padding may differ: "0012" and "12" are the same number but
    // unequal strings.
    std::string NumCupom() override;
    std::string NumECF() override;
    std::string NumLoja() override;
    std::string NumSerie() override;
    double Subtotal() override;
    double TotalPago() override;
    std::string NumCCF() override;
    std::string NumCRO() override;
    std::string NumCRZ() override;
    std::string NumGNF() override;
    std::string NumGRG() override;
    std::string NumCDC() override;
    std::string NumCFC() override;
    std::string NumReducoesZRestantes() override;
    std::string NumCOOInicial() override;
    int NumUltItem() override;
    std::string UsuarioAtual() override;
    std::string NumSerieMFD() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string Cliche() override;
    // Answers with the same stored string as ModeloECF, so it costs no exchange with the printer.
    std::string SubModeloECF() override { return fsModeloECF; }
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalTroco() override;
    double TotalAcrescimos() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalSubstituicaoTributaria() override;
    double TotalNaoTributado() override;
    double TotalIsencao() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosISSQN() override;
    double TotalSubstituicaoTributariaISSQN() override;
    double TotalNaoTributadoISSQN() override;
    double TotalIsencaoISSQN() override;
    double TotalAcrescimosOPNF() override;
    double TotalCancelamentosOPNF() override;
    double TotalDescontosOPNF() override;
    bool ParamDescontoISSQN() override;

    // Tables filled by CarregaTabela can have gaps, because undefined indexes are skipped. If
    // index 2 is undefined among 0, 1, 2 and 3, the table gets three entries and printer index 3
    // sits at position 2. Look entries up by their stored index, never by their position.
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    void CarregaComprovantesNaoFiscais() override;
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override;
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    // The argument types choose the kind of range: two integers are reduction numbers, while two
    // TDateTime values are dates. The serial variants make the same distinction and put the text
    // into the caller's Linhas.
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
    rtl::TDateTime DataHora() override;
    rtl::TDateTime DataMovimento() override;
    std::string DadosUltimaReducaoZ() override;
    rtl::TDateTime DataHoraUltimaReducaoZ() override;
    void LerTotaisComprovanteNaoFiscal() override;
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    // Descricao is a non-const reference, so the caller must pass a variable, not a literal, and
    // has to expect its text to be changed by the call. The two methods that follow take it the
    // same way.
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) override;
    // The printer's document-type list ("3,12,13,14"); empty for all documents.
    static std::string CodigoDocumentos(TBrioECFTipoDocumentoSet Documentos);
    // A reading's text without the formatting sequences, wrapped to its separator line's width.
    std::string LimpaTextoImpressao(const std::string& Texto) const;
    // The parameter has the same name as the method DataHora() and hides it inside the body.
    // Reading the printer's clock there needs this->DataHora().
    void ReducaoZ(rtl::TDateTime DataHora) override;
    bool GavetaAberta() override;

    using TBrioECFClass::AchaICMSAliquota;
    // The using declaration above is needed because an override hides every base overload of the
    // same name. Without it, calls to the other AchaICMSAliquota forms through this class would
    // not compile.
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;

    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    // As with AchaICMSAliquota, the using line keeps the base's other VendeItem forms callable
    // beside this override.
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                       const std::string& TipoDescontoAcrescimo, int NumItem) override;
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) override;
    void CancelaItemVendido(int NumItem) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaCupom(int NumCOOCancelar) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;

    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;
    int EstornaCCD(bool Todos) override;

    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void FechaRelatorio() override;
    void PulaLinhas(int NumLinhas) override;
    void CortaPapel(bool CorteParcial) override;
    void AbreGaveta() override;
    bool PoucoPapel() override;
    bool HorarioVerao() override;
    bool ChequePronto() override;
    using TBrioECFClass::MudaHorarioVerao;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;
    void CancelaImpressaoCheque() override;
    std::string LeituraCMC7() override;
    void CorrigeEstadoErro(bool Reducao) override;
    std::string TraduzirTag(const std::string& ATag) override;
    std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) override;

    // Memory files through the makers' libraries (BrioECFFiscNETArquivos.cpp).
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade) override;
    // Integer bounds alone do not say what they count, so this overload carries TipoContador as
    // well, which the date form does not need.
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                        TBrioECFTipoContador TipoContador) override;
    void ArquivoMF_Binario_DLL(const std::string& NomeArquivo) override;
    // The bounds are text in this method, with Tipo passed beside them, whereas the ArquivoMFD_DLL
    // pair separates dates from counters by argument type.
    void ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                const std::string& StrInicial, const std::string& StrFinal) override;
    // The text of a library's return code (-1 to -17; empty for others).
    static std::string DescricaoErroDLL(int Codigo);

private:
    // Maker groups of the libraries.
    bool MarcaGerador() const;
    // The comparison is exact and case sensitive, so fsMarcaECF must hold the maker in lower case.
    // A stored "Elgin" would give false here and miss the Elgin functions.
    bool MarcaElgin() const { return fsMarcaECF == "elgin"; }
    void CarregaFuncoesDLL();
    void AbrePortaSerialDLL(const std::string& Porta, const std::string& Path);
    // Chamada with the port handed to the library; Ativo set back in every case.
    void ComPortaDaBiblioteca(const std::function<void()>& Chamada);
    void EspelhoElgin(const std::string& Tipo, const std::string& Inicial, const std::string& Final,
                      const std::string& NomeArquivo, bool ComUsuario);
    void ArquivoATO17(bool PorData, const std::string& Inicial8, const std::string& Final8,
                      const std::string& Inicial6, const std::string& Final6, const std::string& NomeArquivo,
                      TBrioECFFinalizaArqMFD Finalidade);
    void Binario(const std::string& Trabalho, const std::string& NomeArquivo, const std::string& Inicial,
                 const std::string& Final);

    int LeRegistradorInteiro(const std::string& Nome);
    // Amounts are returned as double, so sums of them need rounding before a test for equality:
    // 0.1 + 0.2 does not compare equal to 0.3.
    double LeRegistradorMoeda(const std::string& Nome);
    std::string LeRegistradorTexto(const std::string& Nome);
    void InterpretaComandoTexto(const std::string& cmd);
    // Names the command and sends it with its parameters (set by Params).
    template <class F>
    void Envia(const std::string& Nome, F&& Params, int TimeOut = 0) {
        // The name goes into the shared command object, so Params must not send a command of its
        // own: a nested Envia would replace this name before the outer command is sent.
        fsFiscNETComando->SetNomeComando(Nome);
        // Written on every call, even for the default 0, so that a long wait does not leak into
        // the next command. After a call with 30, a following call without the argument sets 0
        // again.
        fsFiscNETComando->SetTimeOut(TimeOut);
        // Runs after the name and timeout are set, so the callable works on a prepared command and
        // could still override either. If it throws, nothing is sent.
        Params(*fsFiscNETComando);
        // The text is empty because the command is already held in fsFiscNETComando. The sending
        // code must therefore accept an empty string as "send what the object holds".
        EnviaComando(std::string());
    }
    void EnviaConsumidor(TBrioECFFiscNETComando& c, const std::string& Doc, const std::string& Nome,
                         const std::string& Endereco);
    void EncerraDocumento();
    // Asks the printer index by index; an undefined index (NaoDefinido) is skipped, any other
    // error ends the loading with the table left empty for the caller to drop.
    template <class F>
    bool CarregaTabela(const char* Comando, const char* ParamCodigo, int De, int Ate, const char* NaoDefinido,
                       F&& Adiciona);
    // First index of an array of day totals (Prefixo "TotalDiaMeioPagamento[" ...).
    int SondaBase(const std::string& Prefixo);
    // "LeImpressao" until it answers empty; the cleaned text into Linhas.
    void ColetaImpressao(rtl::TStringList& Linhas, int EsperaMS);
    // Faixa fills in the range on the command object it receives, which lets readings by reduction
    // number and by date share the rest of the work.
    void EmiteLeituraMF(bool Serial, bool Simplificada, int TimeOut,
                        const std::function<void(TBrioECFFiscNETComando&)>& Faixa);
    rtl::TDateTime LeDataHora(const std::string& NomeData, const std::string& NomeHora, bool HoraOpcional11000);
    // A sensor or flag: true when the printer answers "1".
    bool Indicador(const std::string& Nome, bool FalsoNaVersaoAntiga);
    std::string MontaCodBarras(int Simbologia, const std::string& Codigo);

    std::string fsNumVersao;
    std::string fsNumECF;
    std::string fsNumLoja;
    std::string fsPAF;
    // The two bases are kept apart because each array of day totals can start at its own index.
    // SondaBase returns such a first index for a given prefix; 99 is only the starting value.
    int fsBaseTotalDiaMeioPagamento = 99;
    int fsBaseTotalDiaNaoFiscal = 99;
    // An int rather than a bool, so that the initial -1 stays distinct from 0 and 1. Test for -1
    // before converting, since -1 turned directly into a bool is true.
    int fsArredonda = -1;
    // Sole owner of the command object, as the next field is of the response. Both are freed with
    // the driver, and they make the driver impossible to copy.
    std::unique_ptr<TBrioECFFiscNETComando> fsFiscNETComando;
    std::unique_ptr<TBrioECFFiscNETResposta> fsFiscNETResposta;
    std::string fsComandoVendeItem;
    // Fixed at eleven entries, so the valid indexes are 0 to 10. The strings start empty.
    std::array<std::string, 11> fsComandosImpressao;
    bool fsEmPagamento = false;
    std::string fsMarcaECF;
    // Function addresses taken from a library are usable only while that library stays loaded, so
    // these objects must outlast every call through the pointers below.
    dll::TBiblioteca fsBibliotecaGerador, fsBibliotecaElgin, fsBibliotecaLeitura, fsBibliotecaATO17;
    using TGera = int (*)(const char*, const char*, const char*, const char*, const char*);
    using TLeMemorias = int (*)(const char*, const char*, const char*, int);
    using TATO17 = int (*)(const char*, const char*, const char*, const char*, int, const char*, const char*);
    using TSemArgs = int (*)();
    using TElginLeMemorias = int (*)(const char*, const char*, int);
    using TElginATO17 = int (*)(const char*, const char*, const char*, const char*, int, const char*, const char*);
    using TElginDownload = int (*)(const char*, const char*, const char*, const char*, const char*);
    using TElginFormato = int (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                  const char*);
    // Null until the function is resolved, so test a pointer before calling it. The compiler
    // cannot check an address against its alias: parameters and calling convention must match the
    // exported function exactly.
    TGera xGera_PAF = nullptr;
    TGera xGera_AtoCotepe1704_Periodo_MFD = nullptr;
    TGera xGera_AtoCotepe1704_Periodo_MF = nullptr;
    TLeMemorias xDLLReadLeMemorias = nullptr;
    TATO17 xDLLATO17GeraArquivo = nullptr;
    TSemArgs xElgin_AbrePortaSerial = nullptr;
    // Begins with a capital X, unlike its neighbours, and C++ names are case sensitive.
    TSemArgs XElgin_FechaPortaSerial = nullptr;
    // TElginDownload and TGera are the same type, five strings returning an int, so the compiler
    // would not notice one pointer assigned to the other.
    TElginDownload xElgin_DownloadMFD = nullptr;
    TElginFormato xElgin_FormatoDadosMFD = nullptr;
    // Takes one string fewer than xDLLReadLeMemorias, so the argument lists of the two are not
    // interchangeable.
    TElginLeMemorias xElgin_LeMemoriasBinario = nullptr;
    // Has the same signature as xDLLATO17GeraArquivo, so a mix-up between these two would also
    // compile silently.
    TElginATO17 xElgin_GeraArquivoATO17Binario = nullptr;
    std::string fsModeloECF;
};

// A free function, so registration needs no driver instance. Including this header registers
// nothing by itself; the function has to be called.
void RegistraDriverFiscNET();

}  // namespace ecf
