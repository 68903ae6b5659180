#pragma once
// Driver of the fiscal printers that speak ESC/ECF (model ecfEscECF), whatever
// their maker, and its serial transport.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFEscECFProtocolo.h"

namespace dll {
class TBiblioteca;
}

namespace ecf {

class TBrioECFEscECF;

// Serial transport: sequence synchronisation (SYN), status requests (ENQ +
// block number), busy answers, replies in several blocks and resends.
class TBrioECFEscECFProtocolo {
public:
    explicit TBrioECFEscECFProtocolo(TBrioECFEscECF* AECFEscECF);
    virtual ~TBrioECFEscECFProtocolo() = default;
    TBrioECFEscECFProtocolo(const TBrioECFEscECFProtocolo&) = delete;
    TBrioECFEscECFProtocolo& operator=(const TBrioECFEscECFProtocolo&) = delete;

    virtual void Ativar();
    virtual void Desativar();
    virtual std::string EnviaComando_ECF(const std::string& ACmd);
    virtual bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite);

    bool Sincronizou() const { return fsSincronizou; }

protected:
    // A raw command (CMD, EXT, one parameter per line) into the command object.
    void TomaComandoBruto(const std::string& ACmd);
    void SincronizaSequencia();
    void SolicitaStatus(std::string& Retorno, rtl::TDateTime& TempoLimite);
    void Reenvia(rtl::TDateTime& TempoLimite);
    // Error text of a reply whose category is not 0, or the success pause.
    void TrataErro(bool PermiteSincronizar);

    uint8_t fsFalhas = 0;
    bool fsACK = false;
    int fsWAKCounter = 0;
    rtl::TDateTime fsTimeOutStatus = 0;
    bool fsSincronizou = false;
    bool fsTentouSincronizar = false;
    uint8_t fsSPR = 0;
    TBrioECFEscECF* fpECFEscECF;
};

// Library transport: the same commands handed as text to the Epson printer
// library (InterfaceEpson.dll), for a device on the library port.
class TBrioECFEscECFProtocoloEpsonDLL : public TBrioECFEscECFProtocolo {
public:
    // Binds the library's entry points; EBrioECFErro when one is missing.
    explicit TBrioECFEscECFProtocoloEpsonDLL(TBrioECFEscECF* AECFEscECF);
    ~TBrioECFEscECFProtocoloEpsonDLL() override;

    void Ativar() override;
    void Desativar() override;
    std::string EnviaComando_ECF(const std::string& ACmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

private:
    void CarregaFuncoesDLL();

    using TAbrirPorta = int (*)(int, int);
    using TFecharPorta = int (*)();
    using TSendFromFileEX = int (*)(const char*, char*);
    std::unique_ptr<dll::TBiblioteca> fsBiblioteca;
    TAbrirPorta xEPSON_Serial_Abrir_Porta = nullptr;
    TFecharPorta xEPSON_Serial_Fechar_Porta = nullptr;
    TSendFromFileEX xEPSON_Send_From_FileEX = nullptr;
    std::vector<char> BufferOut;
};

// The formatting and bar-code tag routines of a maker's printers, which the ESC/ECF driver uses
// for printers of that brand (registered with the maker's driver).
struct TBrioECFTagsFabricante {
    std::function<std::string(const std::string& ATag, TBrioECFClass* ECF)> TraduzirTag;
    std::function<std::string(const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF)>
        TraduzirTagBloco;
};

class TBrioECFEscECF : public TBrioECFClass {
public:
    // Marca: ecfBematech, ecfDaruma or ecfEpson.
    static void RegistraTagsFabricante(TBrioECFModelo Marca, TBrioECFTagsFabricante Tags);
    explicit TBrioECFEscECF(TBrioECFComponenteBase* AOwner);
    ~TBrioECFEscECF() override;

    TBrioECFEscECFComando& EscECFComando() { return fsEscECFComando; }
    TBrioECFEscECFResposta& EscECFResposta() { return fsEscECFResposta; }
    TBrioECFEscECFProtocolo& EscECFProtocolo() { return *fsEscECFProtocolo; }
    const std::string& MarcaECF() const { return fsMarcaECF; }
    bool MarcaBematech() const;
    bool MarcaDaruma() const;
    bool MarcaEpson() const;
    // The printer's error text for the last reply.
    std::string DescreveErro();

    // Used by the transport.
    void AtivarBase() { TBrioECFClass::Ativar(); }
    int IntervaloAposComandoMs() const { return fsIntervaloAposComando; }

    std::string EnviaComando_ECF(const std::string& cmd) override;
    bool VerificaFimLeitura(std::string& Retorno, rtl::TDateTime& TempoLimite) override;

    void Ativar() override;
    void Desativar() override;
    std::string ModeloStr() override;
    std::string RetornaInfoECF(const std::string& Registrador) override;

    std::string NumVersao() override { return fsNumVersao; }
    const std::string& VersaoEscECF() const { return fsVersaoEscECF; }
    std::string NumECF() override { return fsNumECF; }
    std::string SubModeloECF() override { return fsModeloECF; }
    std::string PAF() override { return fsPAF; }
    std::string UsuarioAtual() override { return "1"; }
    bool ParamDescontoISSQN() override { return true; }
    std::string NumLoja() override;
    std::string NumSerie() override { return RetornaInfoECF("15|4"); }
    std::string CNPJ() override { return RetornaInfoECF("15|8"); }
    std::string IE() override { return RetornaInfoECF("15|9"); }
    std::string IM() override { return RetornaInfoECF("15|10"); }
    std::string Cliche() override;

    std::string NumCupom() override { return Campo("1|1", 1); }
    std::string NumGNF() override { return Campo("1|2", 1); }
    std::string NumCRO() override;
    std::string NumCRZ() override { return Campo("1|4", 1); }
    std::string NumCCF() override { return Campo("1|5", 1); }
    std::string NumCFD() override { return Campo("1|7", 1); }
    std::string NumCDC() override { return Campo("1|8", 1); }
    std::string NumGRG() override { return Campo("1|9", 1); }
    std::string NumGNFC() override { return Campo("1|10", 1); }
    std::string NumCFC() override { return Campo("1|11", 1); }
    std::string NumNCN() override { return Campo("1|14", 1); }
    std::string NumReducoesZRestantes() override { return Campo("1|15", 1); }
    double GrandeTotal() override { return Valor("4|1"); }
    double VendaBruta() override { return Valor("4|2"); }
    double TotalCancelamentos() override { return Valor("4|3"); }
    double TotalDescontos() override { return Valor("4|4"); }
    double TotalCancelamentosISSQN() override { return Valor("4|5"); }
    double TotalDescontosISSQN() override { return Valor("4|6"); }
    double TotalAcrescimos() override { return Valor("4|8"); }
    double TotalAcrescimosISSQN() override { return Valor("4|9"); }
    double TotalTroco() override { return Valor("7|21"); }
    rtl::TDateTime DataHora() override;
    bool HorarioVerao() override;
    rtl::TDateTime DataMovimento() override;
    std::string NumCOOInicial() override;
    bool GavetaAberta() override { return RetornaInfoECF("16|1") == "1"; }
    bool PoucoPapel() override { return RetornaInfoECF("16|2") > "0"; }
    TBrioECFEstado Estado() override;
    bool MovimentosVemDosComandos() const override { return true; }

    void CarregaAliquotas() override;
    void LerTotaisAliquota() override { CarregaAliquotas(); }
    using TBrioECFClass::AchaICMSAliquota;
    TBrioECFAliquota* AchaICMSAliquota(std::string& AliquotaICMS) override;
    void CarregaTotalizadoresNaoTributados() override;
    void LerTotaisTotalizadoresNaoTributados() override { CarregaTotalizadoresNaoTributados(); }
    void CarregaFormasPagamento() override;
    void LerTotaisFormaPagamento() override;
    void CarregaRelatoriosGerenciais() override;
    void LerTotaisRelatoriosGerenciais() override;
    void CarregaComprovantesNaoFiscais() override;
    void LerTotaisComprovanteNaoFiscal() override;
    double TotalIsencao() override { return SomaNT("I"); }
    double TotalNaoTributado() override { return SomaNT("N"); }
    double TotalSubstituicaoTributaria() override { return SomaNT("F"); }
    double TotalIsencaoISSQN() override { return SomaNT("IS"); }
    double TotalNaoTributadoISSQN() override { return SomaNT("NS"); }
    double TotalSubstituicaoTributariaISSQN() override { return SomaNT("FS"); }

    void ProgramaAliquota(double Aliquota, char Tipo, const std::string& Posicao) override;
    void ProgramaFormaPagamento(std::string& Descricao, bool PermiteVinculado, const std::string& Posicao) override;
    void ProgramaRelatorioGerencial(std::string& Descricao, const std::string& Posicao) override;
    void ProgramaComprovanteNaoFiscal(std::string& Descricao, const std::string& Tipo,
                                      const std::string& Posicao) override;
    using TBrioECFClass::AchaFPGDescricao;
    TBrioECFFormaPagamento* AchaFPGDescricao(const std::string& Descricao, bool BuscaExata, bool IgnorarCase,
                                             bool IgnorarAcentos) override;
    using TBrioECFClass::AchaRGDescricao;
    TBrioECFRelatorioGerencial* AchaRGDescricao(const std::string& Descricao, bool BuscaExata,
                                                bool IgnorarCase) override;
    using TBrioECFClass::AchaCNFDescricao;
    TBrioECFComprovanteNaoFiscal* AchaCNFDescricao(const std::string& Descricao, bool BuscaExata,
                                                   bool IgnorarCase) override;
    TBrioECFTipoDocumento TipoUltimoDocumento() override;
    rtl::TDateTime DataHoraSB() override;
    int NumUltItem() override;
    double Subtotal() override;
    double TotalPago() override;

    // Fiscal coupon.
    void AbreCupom() override;
    using TBrioECFClass::VendeItem;
    void VendeItem(const std::string& Codigo, const std::string& Descricao, const std::string& AliquotaECF,
                   double Qtd, double ValorUnitario, double ValorDescontoAcrescimo, const std::string& Unidade,
                   const std::string& TipoDescontoAcrescimo, const std::string& DescontoAcrescimo,
                   int CodDepartamento) override;
    void DescontoAcrescimoItemAnterior(double ValorDescontoAcrescimo, const std::string& DescontoAcrescimo,
                                       const std::string& TipoDescontoAcrescimo, int NumItem) override;
    void SubtotalizaCupom(double DescontoAcrescimo, const std::string& MensagemRodape) override;
    void EfetuaPagamento(const std::string& CodFormaPagto, double Valor, const std::string& Observacao,
                         bool ImprimeVinculado, int CodMeioPagamento) override;
    void FechaCupom(const std::string& Observacao, int IndiceBMP) override;
    void CancelaItemVendido(int NumItem) override;
    void AbreGaveta() override;
    void CortaPapel(bool CorteParcial) override;
    void CancelaItemVendidoParcial(int NumItem, double Quantidade) override;
    void CancelaDescontoAcrescimoItem(int NumItem, const std::string& TipoAcrescimoDesconto) override;
    void CancelaDescontoAcrescimoSubTotal(char TipoAcrescimoDesconto) override;
    void AbreRelatorioGerencial(int Indice) override;
    void FechaRelatorio() override;
    void SegundaViaVinculado() override;
    void ReimpressaoVinculado() override;
    void LeituraX() override;
    void LeituraXSerial(rtl::TStringList& Linhas) override;
    void ReducaoZ(rtl::TDateTime DataHora) override;
    void MudaHorarioVerao() override { MudaHorarioVerao(!HorarioVerao()); }
    void MudaHorarioVerao(bool EHorarioVerao) override;
    void IdentificaOperador(const std::string& Nome) override;
    void IdentificaPAF(const std::string& NomeVersao, const std::string& MD5) override;
    void LinhaRelatorioGerencial(const std::string& Linha, int IndiceBMP) override;
    void LinhaCupomVinculado(const std::string& Linha) override { LinhaRelatorioGerencial(Linha, 0); }
    void AbreNaoFiscal(const std::string& CPF_CNPJ, const std::string& Nome, const std::string& Endereco) override;
    void RegistraItemNaoFiscal(const std::string& CodCNF, double Valor, const std::string& Obs) override;
    void FechaNaoFiscal(const std::string& Observacao, int IndiceBMP) override;
    void CancelaItemNaoFiscal(int AItem) override { CancelaItemVendido(AItem); }
    void Sangria(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                 const std::string& DescricaoFPG, int IndiceBMP) override;
    void Suprimento(double Valor, const std::string& Obs, const std::string& DescricaoCNF,
                    const std::string& DescricaoFPG, int IndiceBMP) override;
    void EstornaPagamento(const std::string& CodFormaPagtoEstornar, const std::string& CodFormaPagtoEfetivar,
                          double Valor, const std::string& Observacao) override;
    void AbreCupomVinculado(const std::string& COO, const std::string& CodFormaPagto,
                            const std::string& CodComprovanteNaoFiscal, double Valor) override;
    int EstornaCCD(bool Todos) override;
    // Reverses the linked receipts from that COO on (forwards or backwards) up to the first
    // refusal; the number reversed (the refusal raised when none was).
    int EstornaCCD(int NumCupomFiscal, bool ADiante);
    void CancelaCupom(int NumCOOCancelar) override;
    void LeituraMemoriaFiscal(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, bool Simplificada) override;
    void LeituraMemoriaFiscal(int ReducaoInicial, int ReducaoFinal, bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    void LeituraMemoriaFiscalSerial(int ReducaoInicial, int ReducaoFinal, rtl::TStringList& Linhas,
                                    bool Simplificada) override;
    // The last reduction (register "17|" + CRZ; Epson's counters from "99|30&" + CRZ).
    std::string DadosUltimaReducaoZ() override;
    // Lines of at most Colunas (MaxLinhas: 0 = all), each ended by LF (the last one by a NUL).
    std::string AjustaLinhasTexto(const std::string& Texto, int MaxLinhas);
    // Buyer identification (command 149); a refusal leaves the buyer unsent.
    void EnviaConsumidor();
    // CR before every LF not preceded by ESC (not on Daruma, nor Epson on a serial port).
    std::string AjustaQuebrasLinha(const std::string& Texto);

    // Memory files through the maker's own driver and library (Bematech, Daruma, Epson).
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
    void PafMF_GerarCAT52(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal, const std::string& DirArquivos,
                          const std::string& NumeroSerie) override;

    // The brand's tags (the base class's for other brands); a block's bytes escaped (NUL and LF
    // with ESC unless Daruma, CR too on an Epson).
    std::string TraduzirTag(const std::string& ATag) override;
    std::string TraduzirTagBloco(const std::string& ATag, const std::string& Conteudo) override;

    // The reply memory and its file.
    const std::string& NomeArqMemoria() const { return fsNomeArqMemoria; }
    void SetNomeArqMemoria(const std::string& Value) { fsNomeArqMemoria = Value; }
    const std::string& ArqMemoria() const { return fsArqMemoria; }
    // Stores VendaBruta (asked when Atualiza or missing) and writes the file.
    void SalvaMemoria(bool Atualiza = true);
    // Loads the file; a memory of another day or printer is cleared.
    void CarregaMemoria();

    // Accents to plain letters, other non-printable characters to blanks, cut to 15.
    static std::string AjustaDescricao(const std::string& Descricao);

private:
    friend class TBrioECFEscECFProtocolo;
    friend class TBrioECFEscECFProtocoloEpsonDLL;
    // Field n (from 0) of the register's reply.
    std::string Campo(const std::string& Registrador, size_t n);
    double Valor(const std::string& Registrador);
    double SomaNT(const std::string& Indice);
    // Register query on the fields of the reply, n from 0; the list-index error past them.
    const std::string& CampoResposta(size_t n) const;

    // Position of a new entry: Posicao when a number, else the last code's number + 1.
    template <class L>
    int ProximaPosicao(L& Lista, const std::string& Posicao);
    double Memoria(const std::string& Nome, double Padrao);
    // The reply fields, in order, into the memory under these names.
    void GuardaCampos(std::initializer_list<const char*> Nomes);
    void AddConsumidor();
    void SangriaSuprimento(int Tipo, double Valor, const std::string& Obs);
    // Command 22; Linhas (when given) gets the returned text.
    void LeituraMF(bool Simplificada, bool PorDatas, const std::string& De, const std::string& Ate,
                   rtl::TStringList* Linhas);
    // A command without parameters.
    void Comando(uint8_t CMD);
    // The maker's driver for the brand on the shared device (null for other brands).
    std::unique_ptr<TBrioECFClass> CriaECFFabricante();
    // The registered tag routines of this printer's brand; null for other brands.
    const TBrioECFTagsFabricante* TagsFabricante() const;
    void LiberaECFFabricante(std::unique_ptr<TBrioECFClass>& Fabricante);
    // Operacao on the maker's driver between this driver's deactivation and reactivation;
    // for other brands, Base (the base class's operation).
    void PeloFabricante(const std::function<void(TBrioECFClass&)>& Operacao, const std::function<void()>& Base);
    // The Z data of a Bematech from the fiscal-memory reading of that reduction.
    void DadosRZPorLeituraMF(int CRZ);

    std::string fsPAF;
    rtl::TDateTime fsDataHoraSB = 0;
    std::string fsNomeArqMemoria;
    std::string fsArqMemoria;
    std::string fsNumVersao;
    std::string fsVersaoEscECF;
    std::string fsNumECF;
    std::string fsNumCRO;
    std::string fsNumLoja;
    std::string fsMarcaECF;
    std::string fsModeloECF;
    bool fsEmPagamento = false;
    bool fsCancelouParaZ = false;
    // The printer's gross sales as they stand now, in cents, while known: from a reply or a query
    // that gave them, with nothing but register queries sent since. Any other command forgets them
    // until its own reply or the next query gives them again.
    std::optional<long long> fsVendaBrutaAtual;
    // How this printer's gross sales move with a sold item, learnt from the first item whose gross
    // sales were known before and asked after it: unchanged until the coupon closes, or up by the
    // item's total. Until then, and for a printer that did neither, they are asked after each item.
    enum class TVendaBrutaNoItem { Desconhecida, Inalterada, SomaTotalItem, Imprevisivel };
    TVendaBrutaNoItem fsVendaBrutaNoItem = TVendaBrutaNoItem::Desconhecida;
    std::string fsDevicePorta, fsDeviceParams;
    TBrioECFEscECFComando fsEscECFComando;
    TBrioECFEscECFResposta fsEscECFResposta;
    std::unique_ptr<TBrioECFEscECFProtocolo> fsEscECFProtocolo;
};

void RegistraDriverEscECF();

}  // namespace ecf
