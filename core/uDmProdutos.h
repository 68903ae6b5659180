#pragma once
// TDmProdutos: the products data module. The data sets over the product
// table and its satellites (groups, subgroups, NCM codes, CEST codes,
// PIS/COFINS codes, per-state rates, composite components, colours, sizes,
// suppliers), the defaults and checks of a product, and the openers through
// which the sale and the fiscal files read products.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/SysUtils.h"

class TDmProdutos {
public:
    TDmProdutos();  // runs DataModuleCreate over ConexaoGlobal
    ~TDmProdutos();
    TDmProdutos(const TDmProdutos&) = delete;
    TDmProdutos& operator=(const TDmProdutos&) = delete;

    void DataModuleCreate();

    // ---------------------------------------------------------------- chains
    // CdsProdutos and CdsProdutos2 share QryProdutos and DspProdutos.
    db::TSQLQuery QryProdutos, QryGrupo, QrySubGrupo, QryNCM, QryCest, QryCSTPisCofins, QryProduto_Aliquota,
        QryProdutoComposto, QryProdutoCor, QryProdutoTamanho, QryProdutoFornecedor;
    db::TDataSetProvider DspProdutos, DspGrupo, DspSubGrupo, DspNCM, DspCest, DspCSTPisCofins, DspProduto_Aliquota,
        DspProdutoComposto, DspProdutoCor, DspProdutoTamanho, DspProdutoFornecedor;
    db::TClientDataSet CdsProdutos, CdsProdutos2, CdsGrupo, CdsSubGrupo, CdsNCM, CdsCest, CdsCSTPisCofins,
        CdsProduto_Aliquota, CdsProdutoComposto, CdsProdutoCor, CdsProdutoTamanho, CdsProdutoFornecedor;

    // ---------------------------------------------------------------- openers (true when a row came back)
    bool Dados_Produto(int fID);
    bool Dados_Produto(const std::string& fEAN13);
    // Without ApenasProdMovto every product; with it, each product sold in a
    // confirmed order of the company delivered in the period, once.
    bool Dados_Produto2(rtl::TDateTime pDatai, rtl::TDateTime pDataf, bool ApenasProdMovto);
    bool Dados_Grupo();
    bool Dados_SubGrupo(int fIDGrupo);
    bool Dados_NCM();
    bool Dados_NCM(const std::string& pCodigo, int pExcecao);
    bool Dados_Cest(const std::string& pNCM);
    bool Dados_CST_Pis_Cofins();
    bool Dados_Produto_Aliquota(int pIDProd, const std::string& pUF);
    bool Dados_ProdComposto(int fID);
    bool Dados_ProdCor();
    bool Dados_ProdTamanho();
    bool Dados_ProdFornecedor(int fIDProduto);

    // ---------------------------------------------------------------- handlers
    void CdsProdutosNewRecord(db::TDataSet& DataSet);
    void CdsProdutosBeforePost(db::TDataSet& DataSet);
    void CdsGrupoAfterScroll(db::TDataSet& DataSet);

    // ---------------------------------------------------------------- stock (uDmProdutos_Estoque.cpp)
    db::TSQLQuery QryEstoque, QryMovimentoEst, QryFechamentoEst;
    db::TDataSetProvider DspEstoque, DspMovimentoEst, DspFechamentoEst;
    db::TClientDataSet CdsEstoque, CdsMovimentoEst, CdsFechamentoEst;
    bool Dados_Estoque(int pIDProduto, int pIDEmpresa);
    bool Dados_MovimentoEst(int fID);
    // fTipoMov 0 an exit (stored negative), any other an entry; saved at once.
    void Grava_TabMovEst(int fTipoMov, int fIdProduto, double fQuant);
    // The same movement appended and posted, left for the caller to apply; fIdPedido, when
    // not 0, names the order the movement comes from.
    void Anota_TabMovEst(int fTipoMov, int fIdProduto, double fQuant, int fIdPedido = 0);
    void Grava_EstoqueDia(int pIDProd);
    // Fills an empty ncm table from the IBPT table file the user picks, all
    // rows or none.
    void ImportaDadosTabelaNCM();

private:
    void ConfiguraFormatos(db::TDataSet& DataSet);
    void CriaEstoque();
    // A product looked up by `Onde` (its condition on `p`, the products table) with `Params`: the rows
    // CdsProdutos and CdsEstoque already hold are kept when they came from the same lookup and the data
    // base still has the very record versions it had just before they were read (no other till or
    // screen changed the product or its stock since) and nothing else opened or changed those data
    // sets; otherwise `Le` reads them again.
    bool LeProduto(const std::string& Chave, const char* Onde, const std::function<void(db::TSQLQuery&)>& Params,
                   const std::function<bool()>& Le);
    // The products found by that lookup with their record versions, their stock rows' and their NCM
    // rows' (empty when none was found); it sets FNCMDaConsulta.
    std::string VersoesDoProduto(const char* Onde, const std::function<void(db::TSQLQuery&)>& Params);

    struct TLeituraProduto {
        std::string chave;       // the lookup; empty: none kept
        std::string versoes;     // what VersoesDoProduto gave just before the reading
        uint64_t aberturas = 0;  // FAberturas after it
    };
    TLeituraProduto FLeituraProduto;
    uint64_t FAberturas = 0;  // openings of CdsProdutos and CdsEstoque, whoever opened them

    // The NCM row of a product: its key and the record version it had.
    struct TVersaoNCM {
        std::string codigo, excecao, versao;  // codigo empty: unknown; versao empty: no such row
        bool operator==(const TVersaoNCM&) const = default;
    };
    // What the last product lookup found of its product's NCM row, for the next Dados_NCM alone (the
    // lookup's versions are those of that moment; a later reading must look again).
    TVersaoNCM FNCMDaConsulta;
    // The row CdsNCM holds, read with that version known just before; FAberturasNCM after the reading.
    TVersaoNCM FLeituraNCM;
    uint64_t FAberturasNCMLidas = 0;
    uint64_t FAberturasNCM = 0;  // openings of CdsNCM, whoever opened it
};

// The instance the program creates after DmClientes.
extern TDmProdutos* DmProdutos;
