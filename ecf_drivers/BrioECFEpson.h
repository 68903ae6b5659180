#pragma once
// Driver of the Epson fiscal printers (model ecfEpson).
#include <functional>
#include <memory>
#include <string>

#include "ecf/BrioECFClass.h"
#include "ecf_drivers/BrioECFEpsonProtocolo.h"
#include "platform/dll/Dll.h"

namespace ecf {

class TBrioECFEpson : public TBrioECFClass {
public:
    explicit TBrioECFEpson(TBrioECFComponenteBase* AOwner);
    ~TBrioECFEpson() override;

    bool VerificaChecksum() const { return fsVerificaChecksum; }
    void SetVerificaChecksum(bool Value) { fsVerificaChecksum = Value; }
    TBrioECFEpsonComando& EpsonComando() { return *fsEpsonComando; }
    TBrioECFEpsonResposta& EpsonResposta() { return *fsEpsonResposta; }
    const std::string& ArquivoPosCheque() const { return fsArquivoPosCheque; }
    // Cheques and CMC-7 (BrioECFEpsonCheque.cpp).
    void ImprimeCheque(const std::string& Banco, double Valor, const std::string& Favorecido,
                       const std::string& Cidade, rtl::TDateTime Data, const std::string& Observacao) override;
    void CancelaImpressaoCheque() override;
    bool ChequePronto() override;
    std::string LeituraCMC7() override;
    void SetArquivoPosCheque(const std::string& Value) { fsArquivoPosCheque = Value; }
    bool IsFBIII() const { return fsIsFBIII; }
    bool UsarDLL() const { return fsUsarDLL; }
    bool EmPagamento() const { return fsEmPagamento; }

    void Ativar() override;
    void Desativar() override;
    std::string EnviaComando_ECF(const std::string& cmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

    // Empties the reply caches (and RespostasComando when LimpaRespostas).
    void LimpaCacheRetornos(bool LimpaRespostas);
    // Field n of 0402 (n clamped to the reply's fields).
    std::string LeIdentificacao(int n);

    // Readings.
    rtl::TDateTime DataHora() override;
    std::string NumCupom() override;
    std::string NumCRZ() override;
    std::string NumCRO() override;
    std::string NumGNF() override;
    std::string NumCDC() override;
    std::string NumGNFC() override;
    std::string NumGRG() override;
    std::string NumCCF() override;
    std::string NumCFC() override;
    std::string NumCFD() override;
    std::string NumNCN() override;
    rtl::TDateTime DataMovimento() override;
    rtl::TDateTime DataHoraUltimaReducaoZ() override;
    std::string NumCOOInicial() override;
    std::string NumReducoesZRestantes() override;
    double GrandeTotal() override;
    double VendaBruta() override;
    double TotalCancelamentos() override;
    double TotalDescontos() override;
    double TotalCancelamentosISSQN() override;
    double TotalDescontosISSQN() override;
    double TotalAcrescimos() override;
    double TotalAcrescimosISSQN() override;
    double TotalCancelamentosOPNF() override;
    double TotalDescontosOPNF() override;
    double TotalAcrescimosOPNF() override;
    double TotalTroco() override;
    double TotalSubstituicaoTributaria() override;
    double TotalIsencao() override;
    double TotalNaoTributado() override;
    double TotalSubstituicaoTributariaISSQN() override;
    double TotalIsencaoISSQN() override;
    double TotalNaoTributadoISSQN() override;
    std::string NumLoja() override;
    std::string NumECF() override;
    std::string CNPJ() override;
    std::string IE() override;
    std::string IM() override;
    std::string Cliche() override;
    std::string UsuarioAtual() override;
    std::string NumSerie() override;
    std::string NumSerieMFD() override;
    std::string SubModeloECF() override;
    std::string NumVersao() override;
    rtl::TDateTime DataHoraSB() override;
    bool GavetaAberta() override;
    bool HorarioVerao() override;
    bool ParamDescontoISSQN() override;
    bool PoucoPapel() override;
    TBrioECFTipoDocumento TipoUltimoDocumento() override;
    double Subtotal() override;
    double TotalPago() override;
    int NumUltItem() override;

    // Documents.
    TBrioECFEstado Estado() override;
    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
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

    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void CancelaItemNaoFiscal(int AItem) override;
    void SubtotalizaNaoFiscal(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamentoNaoFiscal(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                                  bool ImprimeVinculado) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaNaoFiscal() override;
    void NaoFiscalCompleto(const std::string& CodCNF, double Valor, const std::string& CodFormaPagto,
                           const std::string& Obs, int IndiceBMP) override;
    void Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                    const std::string& DescricaoFPG, int IndiceBMP) override;
    TBrioECFComprovanteNaoFiscal* AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                   bool IgnorarCase) override;

    void AbreRelatorioGerencial(int Indice) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void LinhaCupomVinculado(const std::string& Linha) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    void FechaRelatorio() override;
    int EstornaCCD(bool Todos) override;

    void AbreGaveta() override;
    void PulaLinhas(int NumLinhas) override;
    void CortaPapel(bool CorteParcial) override;
    void IdentificaOperador(const std::string& Nome) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;
    std::string PAF() override;
    void CorrigeEstadoErro(bool Reducao) override;

    // X and Z, fiscal memory.
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    std::string DadosUltimaReducaoZ() override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;

    // Tables.
    void CarregaAliquotas() override;
    void LerTotaisAliquota() override { CarregaAliquotas(); }
    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    using TBrioECFClass::AchaICMSAliquota;
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override { CarregaComprovantesNaoFiscais(); }
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override { CarregaRelatoriosGerenciais(); }
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) override;
    void MudaHorarioVerao() override;
    void MudaHorarioVerao(bool EHorarioVerao) override;

    std::string TraduzirTag(const std::string& ATag) override;
    std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) override;

    // Memory files through the maker's library (BrioECFEpsonArquivos.cpp).
    void EspelhoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void EspelhoMFD_DLL(int COOInicial, int COOFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos) override;
    void ArquivoMFD_DLL(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade) override;
    void ArquivoMFD_DLL(int ContInicial, int ContFinal, const std::string& NomeArquivo,
                        TBrioECFTipoDocumentoSet Documentos, TBrioECFFinalizaArqMFD Finalidade,
                        TBrioECFTipoContador TipoContador) override;
    void ArquivoMF_Binario_DLL(const std::string& NomeArquivo) override;
    void ArquivoMFD_Binario_DLL(TBrioECFTipoDownloadMFD Tipo, const std::string& NomeArquivo,
                                const std::string& StrInicial, const std::string& StrFinal) override;
    // The library's document mask, file kind and export number.
    static int CodigoDocumentosDLL(TBrioECFTipoDocumentoSet Documentos);
    static int CodigoArquivoDLL(TBrioECFFinalizaArqMFD Finalidade);
    static int CodigoExportacaoDLL(TBrioECFFinalizaArqMFD Finalidade);

private:
    // Starts a command (code, extension) on EpsonComando.
    TBrioECFEpsonComando& Cmd(const std::string& Comando, const std::string& Extensao = "0000");
    // Sends the command set on EpsonComando; the reply is in EpsonResposta.
    void Envia();
    void LeConfiguracoes();
    void EnviaConsumidor(const std::string& Extensao);
    void EnviaObservacao(const std::string& Observacao);
    void ImprimeLinhasPAF();
    void LinhasRelatorio(const std::string& Linha);
    void ArmazenaResposta(std::initializer_list<const char*> Nomes);
    void LeIdentificacaoLoja();
    // A value of the 0507 identification, read once.
    const std::string& Identificacao(const std::string& Campo);
    // Field n of a cached reply (0906, 0907, 080A), sending the query when the cache is empty.
    std::string CampoCache(std::string& Cache, const char* Comando, size_t n);
    double ValorCache0906(size_t n);
    rtl::TDateTime DataHoraCampos(const std::string& Data, const std::string& Hora);
    std::string InterpretaComandoTexto(const std::string& cmd);
    // 0910 with the reading's parameters (by CRZ or by date).
    void ComandoMF(const std::string& Extensao, const std::string& Ini, const std::string& Fim, bool PorData);
    void LeituraMFSerial(const std::string& Ext1, const std::string& ExtProx, const std::string& Ini,
                         const std::string& Fim, bool PorData, rtl::TStringList& Linhas);
    void ReducaoZ(rtl::TDateTime DataHora, int Tentativas);
    void AliquotasRZ(char Tipo);

    // The maker's library (InterfaceEpson.dll), for ports of the library kind.
    void CarregaFuncoesDLL();
    void AbrePortaDLL();
    void FechaPortaDLL(bool Reativar);
    // FechaPortaDLL after a failed call: its own errors do not replace the call's.
    void RestauraPortaAposFalha(bool Reativar);
    // A text file of the library (_ESP or _CTP) for the range, copied to NomeArquivo.
    void ObterDadosMFMFD(const std::string& Inicio, const std::string& Fim, int TipoFaixa, int Documentos,
                         int TipoArquivo, int Exportacao, const std::string& NomeArquivo, bool Espelho,
                         bool NomeEntreAspas);
    // A binary image: the library call between the port's opening and closing.
    void ObterBinario(const std::string& NomeArquivo, const std::string& Funcao, const std::string& Verificacao,
                      const std::function<int()>& Chamada);
    std::string EnviaComandoDLL();
    // The printer's return code as an error (paper out to the paper-out treatment).
    std::string VerificaRetorno();

    bool fsUsarDLL = false;
    bool fsTentaDetectarVelocidade = true;
    std::string fsNumVersao;
    bool fsIsFBIII = false;
    std::string fsNumECF, fsNumLoja, fsCNPJ, fsIE, fsIM, fsCliche, fsUsuarioAtual;
    rtl::TDateTime fsDataHoraSB = 0;
    std::string fsSubModeloECF;
    std::string fsRet0906, fsRet0907, fsRet080A;
    size_t fsBytesIn = 0;
    uint8_t fsByteACK = 0;
    std::unique_ptr<TBrioECFEpsonComando> fsEpsonComando;
    std::unique_ptr<TBrioECFEpsonResposta> fsEpsonResposta;
    bool fsImprimeCheque = false;
    bool fsLeituraCMC7 = false;
    bool fsVerificaChecksum = true;
    std::string fsPAF1, fsPAF2;
    bool fsEmPagamento = false;
    std::string fsArquivoPosCheque = "poscheque.dat";
    dll::TBiblioteca fsBibliotecaDLL;
    using TFuncaoInt = int (*)();
    using TAbrirPorta = int (*)(int, int);
    using TSendFromFile = int (*)(const char*, char*, char*);
    using THabilitaEAD = int (*)(int);
    TAbrirPorta xEPSON_Serial_Abrir_Porta = nullptr;
    TFuncaoInt xEPSON_Serial_Fechar_Porta = nullptr;
    using TObterDados = int (*)(const char*, const char*, int, int, int, int, const char*);
    using TObterBinarios = int (*)(const char*, const char*, int, const char*, const char*);
    using TObterBinario = int (*)(const char*);
    TObterDados xEPSON_Obter_Dados_MF_MFD = nullptr;
    TSendFromFile xEPSON_Send_From_FileEXX = nullptr;
    TObterBinarios xEPSON_Obter_Arquivos_Binarios = nullptr;
    TObterBinario xEPSON_Obter_Arquivo_Binario_MF = nullptr;
    TObterBinario xEPSON_Obter_Arquivo_Binario_MFD = nullptr;
    THabilitaEAD xEPSON_Config_Habilita_EAD = nullptr;
};

// Registers the driver for ecfEpson with the printer component.
void RegistraDriverEpson();

}  // namespace ecf
