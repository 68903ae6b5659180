/*
 * Declares a rate table built on the HTTP component: records sit in one owning list, next to the
 * version, key and validity dates of the file they came from. The table can be opened from a file
 * name, a stream or a string list, or by download, and lookup and export belong to the same
 * object. The web queries stand apart from that list: each returns its own result struct by value.
 */
#pragma once
// TBrioIBPTax: the IBPT table of approximate tax rates by NCM/NBS/LC 116 code:
// loading its CSV, lookup, export and the IBPT web API queries.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "paf/BrioHTTP.h"
#include "paf/BrioPAFLista.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace paf {

class EBrioIBPTax : public rtl::Exception {
    using rtl::Exception::Exception;
};

// Unscoped, so tabNCM, tabNBS and tabLST are visible throughout the namespace and convert to 0, 1
// and 2; a value put in between would shift the numbers after it.
enum TBrioIBPTaxTabela { tabNCM, tabNBS, tabLST };
enum class TBrioIBPTaxExporta { exTXT, exCSV, exDSV, exXML, exHTML };

class TBrioIBPTaxRegistro {
public:
    // The exception is text here, while TBrioIBPTaxProdutoDTO holds its EX as an integer, so
    // comparing the two needs a conversion.
    std::string NCM, Excecao;
    TBrioIBPTaxTabela Tabela = tabNCM;
    std::string Descricao;
    // All four rates start at zero, so a record fresh from the list's New() reads as zero rates
    // and not as indeterminate values.
    double FederalNacional = 0, FederalImportado = 0, Estadual = 0, Municipal = 0;
};

class TBrioIBPTaxRegistros : public TBrioPAFLista<TBrioIBPTaxRegistro> {};

struct TBrioIBPTaxProdutoDTO {
    std::string Codigo, UF;
    int EX = 0;
    std::string Descricao;
    double Nacional = 0, Estadual = 0, Importado = 0;
    std::string JSON;
};

struct TBrioIBPTaxServicoDTO {
    std::string Codigo, UF, Descricao, Tipo;
    double Nacional = 0, Estadual = 0, Municipal = 0, Importado = 0;
    std::string JSON;
};

using TBrioIBPTaxErroImportacao = std::function<void(const std::string& Linha, const std::string& Erro)>;

class TBrioIBPTax : public TBrioHTTP {
public:
    // Empty until a caller assigns it. Calling an empty std::function throws
    // std::bad_function_call, so test it before use.
    TBrioIBPTaxErroImportacao OnErroImportacao;
    std::string Fonte;
    const std::string& VersaoArquivo() const { return fsVersaoArquivo; }
    const std::string& ChaveArquivo() const { return fsChaveArquivo; }
    rtl::TDateTime VigenciaInicio() const { return fsVigenciaInicio; }
    rtl::TDateTime VigenciaFim() const { return fsVigenciaFim; }
    std::string URLDownload;
    std::string URLAPI;  // the IBPT web API's address ("http://host"), a setting
    rtl::TStringList Arquivo;
    std::string Token, CNPJEmpresa;
    // Hands out the member list itself, not a copy: a caller's Add or Clear changes this object's
    // table, and Clear destroys the records, leaving pointers to them dangling.
    TBrioIBPTaxRegistros& Itens() { return fsItens; }

    bool AbrirTabela(const std::string& AFileName);
    bool AbrirTabela(std::istream& AConteudoArquivo);
    bool AbrirTabela(const rtl::TStringList* AConteudoArquivo);
    bool DownloadTabela();
    // The results come back through non-const references, so the caller must pass variables, ex
    // and tabela included. The other overload takes the exception and the table as search input
    // instead.
    bool Procurar(const std::string& ACodigo, std::string& ex, std::string& descricao, TBrioIBPTaxTabela& tabela,
                  double& aliqFedNac, double& aliqFedImp, double& aliqEstadual, double& aliqMunicipal,
                  bool BuscaParcial = false);
    TBrioIBPTaxRegistro* Procurar(const std::string& ACodigo, const std::string& AEX, TBrioIBPTaxTabela ATabela,
                                  bool BuscaParcial = false);
    void Exportar(const std::string& AArquivo, TBrioIBPTaxExporta ATipo);
    void Exportar(const std::string& AArquivo, const std::string& ADelimitador, bool AQuoted);
    TBrioIBPTaxProdutoDTO API_ConsultarProduto(const std::string& ANCM, const std::string& AUF, int AExcecao,
                                               const std::string& ACodigoProprio = {},
                                               const std::string& ADescricaoProduto = {},
                                               const std::string& AUnidadeMedida = {}, double AValorUnitario = 0,
                                               const std::string& AGtin = {});
    TBrioIBPTaxServicoDTO API_ConsultarServico(const std::string& ANBS_LC116, const std::string& AUF,
                                               const std::string& ADescricaoServico = {},
                                               const std::string& AUnidadeMedida = {}, double AValorUnitario = 0);

private:
    int Importar();
    void ConfereTabelaAberta() const;
    bool Confere(const TBrioIBPTaxRegistro& r, const std::string& ACodigo, bool BuscaParcial) const;
    std::string Delimitado(const std::string& Delimitador, bool Aspas, bool UltimoTambem);
    // Extras is a vector of pairs and not a map, so the parameters keep the order given and a name
    // may occur twice.
    std::string ConsultaAPI(const std::string& Caminho, const std::string& Codigo, const std::string& AUF,
                            const std::vector<std::pair<std::string, std::string>>& Extras,
                            const std::string& MsgCodigoVazio, const std::function<void()>& ConfereMais);
    std::string fsVersaoArquivo, fsChaveArquivo;
    // Zero is the TDateTime for 30 December 1899 and stands here for a validity that has not been
    // set.
    rtl::TDateTime fsVigenciaInicio = 0, fsVigenciaFim = 0;
    TBrioIBPTaxRegistros fsItens;
};

}  // namespace paf
