#pragma once
// TDmQuendor: the central commerce data module of the till. It holds the edit
// chains of the sales tables (orders, items, payment lines, classifications,
// payment forms, receivables, till shifts and movements) and of the company,
// configuration and fiscal-register tables, owns the till's printer layer
// (PAFECF) and keeps the settings loaded with the company.
#include <memory>
#include <string>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

namespace paf {
class TBrioBlocoX;
class TFuncoesPAF;
class TBrioBlocoX;
}
class TPBMVidaLink;
struct TClienteCupom;

class TDmQuendor {
public:
    TDmQuendor();   // runs DataModuleCreate over ConexaoGlobal
    ~TDmQuendor();  // runs DataModuleDestroy
    TDmQuendor(const TDmQuendor&) = delete;
    TDmQuendor& operator=(const TDmQuendor&) = delete;

    void DataModuleCreate();
    void DataModuleDestroy();

    // ---------------------------------------------------------------- chains
    db::TSQLQuery QryPedidos, QryPedidoItens, QryPedidoFP, QryPedidoClass, QryFormaPag, QryContas, QryContasAux,
        QryCaixa, QryCaixaMov, QryContador, QryConfig, QryConfigECF, QryEmpresa, QryControleDoc, QryDadosTecnicos,
        QryConsulta;
    db::TDataSetProvider DspPedidos, DspPedidoItens, DspPedidoFP, DspPedidoClass, DspFormaPag, DspContas, DspContasAux,
        DspCaixa, DspCaixaMov, DspContador, DspConfig, DspConfigECF, DspEmpresa, DspControleDoc, DspDadosTecnicos,
        DspConsulta;
    db::TClientDataSet CdsPedidos, CdsPedidoItens, CdsPedidoFP, CdsPedidoClass, CdsFormaPag, CdsContas, CdsContasAux,
        CdsCaixa, CdsCaixaMov, CdsContador, CdsConfig, CdsConfigECF, CdsEmpresa, CdsControleDoc, CdsDadosTecnicos,
        CdsConsulta;

    // The tills and their printers, the stored Z reductions and their
    // totalisers, the manual notes (uDmQuendor_Reducao.cpp).
    db::TSQLQuery QryPDV, Qry60M, Qry60A, QryReg61;
    db::TDataSetProvider DspPDV, Dsp60M, Dsp60A, DspReg61;
    db::TClientDataSet CdsPDV, CdsPDVaux, Cds60M, Cds60A, CdsReg61;
    // The day totals of the payment means (paf_registro_a2).
    db::TSQLQuery QryRegistroA2;
    db::TDataSetProvider DspRegistroA2;
    db::TClientDataSet CdsRegistroA2;

    // ---------------------------------------------------------------- state
    // The minor registers shared with the back office (uDmQuendor_Registros.cpp).
    db::TSQLQuery QryTabelaComissao, QryRecargas, QryAgenda, QryBancos, QryOS, QryOSHoras;
    db::TDataSetProvider DspTabelaComissao, DspRecargas, DspAgenda, DspBancos, DspOS, DspOSHoras;
    db::TClientDataSet CdsTabelaComissao, CdsRecargas, CdsAgenda, CdsBancos, CdsOS, CdsOSHoras;
    // The purchases and their items, the cost centres, the chart of accounts and its master
    // accounts, as the back office keeps them (uDmQuendor_Registros.cpp).
    db::TSQLQuery QryCompras, QryComprasItens, QryCentroCusto, QryPlanoConta, QryPNMaster;
    db::TDataSetProvider DspCompras, DspComprasItens, DspCentroCusto, DspPlanoConta, DspPNMaster;
    db::TClientDataSet CdsCompras, CdsComprasItens, CdsCentroCusto, CdsPlanoConta, CdsPNMaster;

    std::unique_ptr<paf::TFuncoesPAF> PAFECF;  // the till's printer layer, owned here
    // The pharmacy-benefit client; its folders come from the settings file.
    std::unique_ptr<TPBMVidaLink> PBMVidaLink1;
    bool xAtMD5 = false;                       // digest-only mode of the order and item checks
    bool xSolucaoPendentes = false;            // pending documents issued automatically: no stock check
    int sNumItem = 0;                          // item number of the order being rung up

    // Settings loaded with the company (CarregaDadosEmpresa).
    int sFormas = 0;
    int sAmbiente = 0;
    int sVersaoDF = 0;
    bool sSalvaArq = false;
    std::string sPathArq, sLogoMarca, sSerial, sSenha, sUFWS, sUFWSAux, sUsarWSAux;
    std::string sHost, sPorta, sUsuario, sSenhaWS, sWSVisualizar, sVisualizaDanfe, sToken, sIDToken;
    std::string sGerencal_NFCe, sPostoAutomatico, sClonarProdutos;
    int sIDClassCompra = 0;
    int sIDFPCompra = 0;
    std::string sCNPJContador;

    // ---------------------------------------------------------------- fuel station (uDmQuendor_Posto.cpp)
    // The "CONTROLE DE ENCERRANTES" report; failures reach the caller.
    void EmiteControleEncerranteReducaoZ();
    // The "ABASTECIMENTOS PENDENTES" report; false when a step raised.
    bool AbastecimentosPendentes();
    // A coupon for each pending dispensing; false when a step raised or a
    // coupon could not be opened (those issued before stay).
    bool LocalizaEmiteAbastecPendente(int pNumBomba);
    int RegistraCupomAbastPendente();
    double RetornaVolNotasDescontinuidade(int pIDPerda);
    std::string RetornaBicoProduto(int pIDProd);

    // ---------------------------------------------------------------- record digests
    // Whether the stored MD5REGISTRO of a row equals the digest of the row as
    // the data base holds it (kinds of VerificaMD5RegistroTabela; kind 4 is the
    // technical-data row of CdsDadosTecnicos).
    bool VerificaMD5Registro(int pTipo, int pID, int pID1);

    // ---------------------------------------------------------------- company and configuration
    bool Dados_Empresa();
    bool Dados_Empresa(int fID);
    bool Dados_Config(int fID);
    void CarregaDadosEmpresa();
    void CdsEmpresaAfterScroll(db::TDataSet& DataSet);
    void CdsEmpresaNewRecord(db::TDataSet& DataSet);
    void CdsConfigNewRecord(db::TDataSet& DataSet);
    bool Dados_Contador();
    bool Dados_Contador(int pID);

    // ---------------------------------------------------------------- orders
    // pCOO 0: by id; 1: by coupon number. Dados_Pedido(0, 0) opens an empty set.
    bool Dados_Pedido(int fID, int pCOO);
    bool Dados_Pedido(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa, int pTipo,
                      bool ApenasConfirmados);
    bool Dados_PedidoClassificacao(int fTipo, int fID, bool Lista);
    void CdsPedidosNewRecord(db::TDataSet& DataSet);
    void CdsPedidosBeforePost(db::TDataSet& DataSet);
    void CdsPedidoClassNewRecord(db::TDataSet& DataSet);
    bool InformaNumped();
    // Sums of the tax columns of the order's stored items; true when read.
    bool RetornaValoresTributarios(double& abase_icms, double& avalor_icms, double& abase_icms_st,
                                   double& avalor_icms_st, double& abase_pis, double& avalor_pis, double& abase_cofins,
                                   double& avalor_cofins, double& abase_ipi, double& avalor_ipi, double& abase_iss,
                                   double& avalor_iss, int pID);
    // Opens the fiscal coupon of the current order and stamps it with the
    // printer's counters. False when the printer is busy or the order could
    // not be saved; a failed PAF-ECF check or coupon opening (Mensagem set)
    // ends in the silent abort.
    bool IncluirCupomExecute(std::string& Mensagem, bool pDAV, bool pPV);

    // ---------------------------------------------------------------- items
    bool Dados_PedidoItens(int fID);
    bool Dados_PedidoItens(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa, int pTipo,
                           bool ApenasConfirmados);
    bool VerificaDadosProduto();
    // Appends and saves one item of the current product of DmProdutos; false,
    // with nothing kept, when it was refused or could not be saved.
    bool InsereItemCupom(double pQuant, double pAcres, double pDesc, bool pPercentual);
    // Set by InsereItemCupom when it refused the item's discount or surcharge and told the
    // operator why, so that the caller adds no message of its own.
    bool sItemRecusadoAvisado = false;
    bool RegistraItemECF(const std::string& sQuant);
    // The printer's tax code of a product's TRIBUTACAO ("18,00", "FF"; one
    // letter with the printer model setting 1; empty when undefined).
    static std::string CodigoAliquotaECF(int Tributacao, double Aliquota, int ModeloECF);
    double RetornaTotalCupom(int pIDCupom);
    void CdsPedidoItensNewRecord(db::TDataSet& DataSet);
    void CdsPedidoItensBeforePost(db::TDataSet& DataSet);

    // ---------------------------------------------------------------- payment forms and lines
    bool Dados_FormaPagto();
    bool Dados_PedidoFP(int fID, bool pOrdemConf);
    void CdsFormaPagNewRecord(db::TDataSet& DataSet);
    void CdsPedidoFPNewRecord(db::TDataSet& DataSet);
    void CdsPedidoFPBeforePost(db::TDataSet& DataSet);
    void AjustarMD5Pedido(int IDPedido);
    // Sum of the payment lines of the order, truncated to the till's decimals.
    double RetornaTotalFormaPafCupom(int pID);
    // Deletes one item row (no transaction of its own).
    void ApagaRegistroItem(int IDItem);

    // ---------------------------------------------------------------- day totals of the payment means (uDmQuendor_Venda.cpp)
    bool Dados_RegistroA2(int pID);
    // Adds Valor to (Somar) or takes it from the day's row of the payment
    // means and kind, creating the row when there is none.
    bool GravaRegistroA2(rtl::TDateTime DataMov, const std::string& Descricao, int Cod_Tipo, double Valor, bool Somar);

    // ---------------------------------------------------------------- till shifts and movements
    // The shifts of this till and company opened on the date (only the open
    // ones with Aberto); the current row is the shift new movements go to.
    bool Dados_Caixa(rtl::TDateTime fData, bool Aberto);
    bool Dados_CaixaMov(int fID);
    void CdsCaixaNewRecord(db::TDataSet& DataSet);
    void CdsCaixaMovNewRecord(db::TDataSet& DataSet);
    // Writes one movement into this till's open shift of today; false when
    // there is none or the save failed.
    bool LancaMovimentoCaixa(const std::string& Historico, const std::string& DC, double Valor, int IDPedido);
    // The open shift of this till (uDmQuendor_Caixa.cpp): its operator's login name and
    // opening date; false, with both empty, when none is open.
    bool VerificaCaixaAberto(std::string& NomeOperador, rtl::TDateTime& DataCaixa);
    // True when no till of any number is open.
    bool VerificaUltimoCaixaAberto();
    // Closes the open shift opened on the date (0: today) with the counted amounts; false
    // when there is none or it could not be saved (the shift stays open).
    bool GravaFechamentoCaixaDiario(rtl::TDateTime DataFechamento, double Dinheiro, double Cartao, double Cheque,
                                    double Outros);
    // The closing report of this till's shifts opened on the date, as a management report
    // (xCdsRelCaixa): per kind the cashier counts (cash, card, cheque, others) what was
    // counted, what the data base expects and the printer's total, the divergence being the
    // count less the data base's; supplies and withdrawals with the data base beside the
    // printer. False when nothing was printed.
    bool RelatorioFechamentoCaixa(rtl::TDateTime pData);
    db::TClientDataSet xCdsRelCaixa;

    // ---------------------------------------------------------------- document control and technical data
    bool Dados_DocECF(int pID);
    bool Dados_DadosTecnicos();
    void CdsControleDocNewRecord(db::TDataSet& DataSet);
    void CdsDadosTecnicosNewRecord(db::TDataSet& DataSet);

    // ---------------------------------------------------------------- products
    // Runs proc_clonar_produto; the new product's id (0 or less on failure).
    int ClonarProdutoCodTamanho(int IDProduto, int IDCor, int IDTamanho);
    // Whether the product (or a clone of it: the same description) already
    // comes in this colour and size.
    bool VerificaProdutoGrade(int IDProduto, int IDCor, int IDTamanho);

    // ---------------------------------------------------------------- stock and receivables (uDmQuendor_Estoque.cpp)
    // Moves the stock of the item rows: fTipoMov 0 takes it out (a sale), 1
    // puts it back (a cancelled coupon). One transaction: false, with nothing
    // moved, when any step failed.
    bool Movimenta_Estoque(int fTipoMov, db::TDataSet& fItens);
    // The stock of a closed or cancelled order, booked in two steps: the note, in the
    // transaction that books the sale, then the walk in a short transaction of its own
    // that takes the note away. Notes left by a walk that could not run (another till's
    // lock lasting, the program stopped) are walked by the till's next call.
    void AgendaEstoquePedido(int idPedido, int fTipoMov);
    // Walks the notes of this till, oldest first; true when none is left. A refusal other
    // than a lock is shown when it concerns idPedidoAtual.
    bool MovimentaEstoquePendente(int idPedidoAtual = 0);
    // fQuantPagtos instalments of fValor due after the days of fFormaPag
    // ("30/60/90"); the cents left by the split go to the last one.
    bool Gerar_Contas(int fTipo, int fIDPedido, int fIDOS, int fIDContato, int fQuantPagtos,
                      const std::string& fFormaPag, const std::string& fContato, const std::string& fDocContato,
                      rtl::TDateTime fDataBase, double fValor);
    bool Dados_ContasPedido(int fIDPedido, int fTipo);
    void CdsContasNewRecord(db::TDataSet& DataSet);
    // The composite products with their components and stock ("TAB.IND.TEC.PRODUCAO.TXT").
    bool GeraRelatorioEstoqueComposto(const std::string& fNomeArquivo);
    // The configuration parameters report of the Menu Fiscal: the company's state and its
    // requirement profile (uDmQuendor_RelatoriosMenuFiscal.cpp).
    void Imprime_ParametrosPAFECF();

    // ---------------------------------------------------------------- tills and printers (uDmQuendor_Reducao.cpp)
    bool Dados_PDV();
    bool Dados_PDV(const std::string& pCaixa);
    // The till's own row (the registers of a printer's file are that printer's only).
    bool Dados_PDVaux(const std::string& pCaixa);
    void CdsPDVNewRecord(db::TDataSet& DataSet);
    // The till's printer identification into the printer layer; false when the till has no row.
    bool RetornaDadosImpressora(const std::string& pCaixa);
    // Bloco X: the identification of both files, the file of the Z reductions of a period and
    // the stock file.
    void PreencherCabecalho(paf::TBrioBlocoX& ABrioBlocoX);
    void GerarXMLReducao(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pNomeArq);
    void GerarXMLEstoque(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pNomeArq);
    void GravaPDVNaoSincronizado();
    std::string RetornaModeloECF(const std::string& NumSerie);
    std::string RetornaSerialECF(int COO, rtl::TDateTime Data);
    bool Dados_DocECF(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa);
    bool VerificaNotaManualEmitida(const std::string& Numero);

    // ---------------------------------------------------------------- manual notes
    bool Dados_61(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CdsReg61NewRecord(db::TDataSet& DataSet);

    // ---------------------------------------------------------------- Z reductions (uDmQuendor_Reducao.cpp)
    // The printer's last Z into DadosUltimaReducaoZ.ini, registro60m and its
    // registro60a rows; false when a step failed (what was saved stays).
    bool GravaDadosUltimaReducaoZ(bool Automatica);
    bool VerificaReducaoZGravada(const std::string& CRZ, const std::string& NumSerie);
    // The COO after the printer's last reduction stored before its reduction CRZ ("1" when none).
    std::string RetornaCOOInicialRegistro(const std::string& NumSerie, int CRZ);
    bool Dados_60M(int pID);
    bool Dados_60M(const std::string& pNumSerie, int pCRZ);
    bool Dados_60M(rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCaixa, int pCRZ);
    bool Dados_60A(int pID60m);
    void Cds60MNewRecord(db::TDataSet& DataSet);
    void Cds60ANewRecord(db::TDataSet& DataSet);
    void Cds60MBeforePost(db::TDataSet& DataSet);
    void Cds60ABeforePost(db::TDataSet& DataSet);
    // The reductions of the connected printer from an EFD ICMS/IPI file.
    bool GravaDadosReducaoArqSPED(const std::string& pArquivo);
    rtl::TDateTime RetornaDataUltimaRedZ();
    void GravaReducaoZNaoAutomatica();
    // Freezes the day's stock of every product that is not a fuel.
    void AtualizaEstoquedoDia();
    // ---------------------------------------------------------------- fiscal text files (uDmQuendor_RegistrosPAF.cpp)
    // The sales of month Mes/Ano identified by the buyer's CPF/CNPJ (all buyers when CNPJCPF has no digit).
    bool VendasIdentificadas(const std::string& fNomeArquivo, const std::string& CNPJCPF, int Mes, int Ano);
    void CriaRegistroZ1(int& TotalReg, rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCNPJCPF);
    void CriaRegistroZ2(int& TotalReg, rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCNPJCPF);
    void CriaRegistroZ3(int& TotalReg, rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCNPJCPF);
    void CriaRegistroZ4(int& TotalReg, rtl::TDateTime pDatai, rtl::TDateTime pDataf, const std::string& pCNPJCPF);
    void CriaRegistroZ9(int TotalReg);

    // The PAF-ECF registers file of a period (ApenasProdMovto: P2 and E2 of the products sold in it only).
    bool RegistrosECF(const std::string& fNomeArquivo, rtl::TDateTime fDatai, rtl::TDateTime fDataf,
                      bool ApenasProdMovto);
    void CriaRegistroU1();
    void CriaRegistroA2(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroP2(rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool ApenasProdMovto);
    void CriaRegistroE2(rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool ApenasProdMovto);
    void CriaRegistroE3();
    void CriaRegistroDAV(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroDAVNFCe(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroB2(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroC2(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroS2(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroR01(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroR02R03(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroR04R05(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroR06(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    void CriaRegistroR07(rtl::TDateTime pDatai, rtl::TDateTime pDataf);

    // The Sintegra registers of a period for the writer of DmBrio (uDmQuendor_Sintegra.cpp).
    void GerarRegistro10(rtl::TDateTime pDatai, rtl::TDateTime pdataf, const std::string& pConvenio,
                         const std::string& pNatureza, const std::string& pFinalidade);
    void GerarRegistro11();
    void GerarRegistro50(rtl::TDateTime pDatai, rtl::TDateTime pdataf);
    void GerarRegistro54(rtl::TDateTime pDatai, rtl::TDateTime pdataf);
    void GerarRegistro60M(rtl::TDateTime pDatai, rtl::TDateTime pdataf, bool p60d, bool p60i, bool p60r);
    void GerarRegistro60A(int Cd_Reg60m);
    void GerarRegistro60D(rtl::TDateTime DtaEmis);
    void GerarRegistro60I(rtl::TDateTime DtaEmis);
    void GerarRegistro60R(rtl::TDateTime pDatai, rtl::TDateTime pdataf, const std::string& NumSerie);
    void GerarRegistro61(rtl::TDateTime pDatai, rtl::TDateTime pdataf);

    // Field N of a delimited text (1: before the first delimiter).
    static std::string RetornaCampoDelimitado(const std::string& Texto, const std::string& Delimitador, int N);
    // ---------------------------------------------------------------- NFC-e (uDmQuendor_NFCe.cpp)
    // The company's settings into DmBrio's NF-e component and its receipt.
    void AtualizaConfigBrio();
    // The next document number of the company for the model and environment (1, 2).
    int RetornaNumNfe(const std::string& pModelo, int pAmbiente);
    // Fills the component's one document from order pID (model 65; ContingenciaOff: emission
    // type 9); false, with the message shown, when it could not be filled.
    bool GerarNFe(int pID, bool Apropria, bool NFCe, bool ContingenciaOff);
    // The XML text of a document under its id ("NFe" + key); the latest replaces the earlier.
    void GravaArquivoXML(const std::string& Chave_nfe, const std::string& Arquivoxml);
    // The stored XML of a key, with or without its prefix.
    bool LocalizaXMLBanco(std::string& MemoResp, const std::string& ChaveNFe);
    void GravaChaveNFEPedido(const std::string& pChaveNFe, const std::string& pProtocol, const std::string& pRecibo,
                             const std::string& NumLote, const std::string& NomeArqXML, const std::string& Status_NFe,
                             int TipoEmiss, int pIDPedido, rtl::TDateTime Data_Autoriza, rtl::TDateTime Hora_Autoriza);
    // When an authorisation protocol the authority gave for `chave` (order pIDPedido) is one
    // another order already holds, the message that says so; empty otherwise. Such an answer
    // is stored nowhere: it would make two sales one authorisation.
    std::string ProtocoloDeOutroPedido(const std::string& protocolo, const std::string& chave, int pIDPedido);
    // Documents issued in contingency still to be sent.
    bool VerificaNFeContingencia();
    // Asks the authority about a key and records an authorisation it finds; never raises.
    bool TestaNotaJaEnviada(int pIDPedido, const std::string& pChaveNFe);
    bool Grava_CancelamentoNFCe(const std::string& ChaveNFe, const std::string& Status);
    // The stored NFC-e of an order printed as a management report on the printer.
    void EmitereGerecialNFCe(int pIDPedido, const std::string& Path_BMP);

    // ---------------------------------------------------------------- minor registers (uDmQuendor_Registros.cpp)
    bool Dados_TabelaComissao(int fIDProduto);
    // The top-ups of this till sold on the date.
    bool Dados_Recargas(rtl::TDateTime pData);
    bool Dados_Agenda(rtl::TDateTime pDatai, rtl::TDateTime pDataf);
    bool Dados_Bancos();
    bool Dados_OS(int pID);
    bool Dados_OSHoras(int pID);
    // Records the top-up the till has just sold through the TEF client.
    void GravaDadosRecarga(const std::string& pDDD, const std::string& pCelular);
    void CdsOSBeforePost(db::TDataSet& DataSet);
    void CdsOSHorasBeforePost(db::TDataSet& DataSet);


    // ---------------------------------------------------------------- pharmacy benefit (uDmQuendor_Registros.cpp)
    // Whether an order already carries this authorisation.
    bool VerificaAutorizacao(const std::string& NAutorizacao);
    // The order of the authorisation held by PBMVidaLink1; its id (0 when it
    // could not be saved).
    int RegistraCupomAutorizaaco();
    // Σ (refund + subsidy) × quantity over the items of the order.
    double RetornaReembolsoVidaLink(int pID);

    // ---------------------------------------------------------------- code lists and receivables (uDmQuendor_Codigos.cpp)
    // CFOP, ICMS situation, Simples Nacional situation, countries and CNAE of the shared data base.
    db::TSQLQuery QryCFOP, QryCST, QryCSOSN, QryPais, QryCNAE;
    db::TDataSetProvider DspCFOP, DspCST, DspCSOSN, DspPais, DspCNAE;
    db::TClientDataSet CdsCFOP, CdsCST, CdsCSOSN, CdsPais, CdsCNAE;
    bool Dados_CFOP();
    bool Dados_CST();
    bool Dados_CSOSN();
    void LigaCodigos();
    // The receivable settled for pValor and the rest left open in a linked one; false when it failed.
    bool GravaContaAdicionalPagtoParcial(int pIDConta, double pValor);
    // The amount paid and today's date on the receivable; leaves the decimal separator a comma.
    void GravaQuitacaoDocumento(int pIDConta, double pValor);
    // The order as a quotation slip on the receipt printer; false when the printer did not take it.
    bool ImprimirComprovanteNDorvel(int pIDPedido);

    // ---------------------------------------------------------------- pre-sales and DAVs (uDmQuendor_DAV.cpp)
    // The orders that wait for their coupon: 0 DAVs and pre-sales, 1 DAVs, 2 pre-sales, other kinds all.
    db::TSQLQuery QryDavPV;
    db::TDataSetProvider DspDavPV;
    db::TClientDataSet CdsDavPV;
    bool Dados_DavPrevendaAbertos(int pTipo);
    bool VerificaExistenciaDAV(const std::string& pNumDAV);
    // Imports the DAV text file ("|" fields: N header, I item, P payment); true when an order came in.
    bool CarregaDadosClientDataSet(const std::string& ArquivoTXT);
    // Prints and cancels the pre-sales dated up to pData; always false.
    bool LocalizaCancelaPrevendaPendente(rtl::TDateTime pData);
    // The open coupon of the pre-sale in CdsPedidos paid in cash for its total (a
    // cash row added) and closed with "PV" + its number, so that it can be
    // cancelled at once; false when the printer refused a step.
    bool FechaCupomPrevendaEmDinheiro();
    // The order `id`'s payment line of `total` in cash, with the order's payment form, saved.
    void GravaPagamentoEmDinheiro(int id, double total);
    // The printer's name of the cash payment form ("DINHEIRO" when the settings name none).
    std::string FormaDinheiroECF() const;
    // The buyer's address, document and registration of a DAV or pre-sale order row.
    static void EnderecoClientePedido(TClienteCupom& Cliente, const db::TDataSet& Pedido);
    // The coupon's buyer from a contact: its name, delivery address, document and identity.
    static void DadosClienteContato(TClienteCupom& Cliente, const db::TDataSet& Contato);
    int RetornaUltimaVenda();

    // ---------------------------------------------------------------- restaurant tables (uDmQuendor_Mesa.cpp)
    // The open tables (mesas_abertas), the items of the current one (mesas_itens) and the
    // restaurant's tables by number (mesas).
    db::TSQLQuery QryMesasAbertas, QryMesasItens, QryMesas;
    db::TDataSetProvider DspMesasAbertas, DspMesasItens, DspMesas;
    db::TClientDataSet CdsMesasAbertas, CdsMesasItens, CdsMesas;
    // The open tables; with pDataBase above 0 only those opened on or before it.
    bool Dados_MesasAbertas(rtl::TDateTime pDataBase);
    bool Dados_MesasItens(int pID);
    void CdsMesasAbertasNewRecord(db::TDataSet& DataSet);
    void CdsMesasAbertasAfterScroll(db::TDataSet& DataSet);
    void CdsMesasItensNewRecord(db::TDataSet& DataSet);
    void CdsMesasItensCalcFields(db::TDataSet& DataSet);
    // The table conference as a management report, or as raw text on the receipt printer.
    void EmitirConferenciaMesa(int pID);
    void EmitirConferenciaMesaNFCe(int pID);
    // Turns the open table into an order; its id, 0 when the table does not exist.
    int RegistraFechamentoMesa(int pIDMesa);
    // Issues the coupons of the tables opened up to pData; always false.
    bool LocalizaEmiteMesaAberta(rtl::TDateTime pData);
    // Moves an item of an open table to another open table; false, with the reason shown, when refused.
    bool TransfereItemMesa(int pIDItem, int pIDMesaDestino);
    // The current contact of DmClientes into the order (0) or the service order (1) being edited.
    void PreencheDadosCliente(int pTipo);
    // ClienteCupom from the configuration's default customer.
    void PreencheClientPadraoRegistro();
    // The buyer of a table's order: its contact's delivery address, under the default customer's id.
    void ClienteEntregaPedido(int pIDContato, TClienteCupom& Cliente);

private:
    void LigaMesas();
    void IncluiItensMesa(int pIDMesa);
    // The fiscal text file being written (one at a time): its lines go out as they are made.
    struct TArquivoTexto;
    std::shared_ptr<TArquivoTexto> sArquivo;
    class ModelosPorSerie;
    void GravaLinha(const std::string& Linha);

    void LigaRegistros();
    void LigaContas();
    void LigaReducao();
    void CriaDataSetRelCaixa();
    bool ContatoExiste(int pID);
    void ConfiguraFormatos();
    std::string Mascara() const;
    // The product whose row DmProdutos holds for the item being appended (0 outside an append).
    int FProdutoDoItem = 0;
};

// The instance the program creates third, after DmConexao and DmAuxiliar.
extern TDmQuendor* DmQuendor;
