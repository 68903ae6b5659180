// The company row of the SPED settings: the company with its configuration,
// every column the fiscal files read.
#include <gtest/gtest.h>

#include <memory>

#include "fiscal_files/uDmSPED.h"
#include "platform/db/DB.h"
#include "tests/fiscal_files/FiscalTeste.h"

namespace {

// Guards the columns that the company query gives to the fiscal files. Dados_Empresa loads the row
// of company 1 from the fixture's fresh data base, and the test then looks at the data set's
// fields rather than at their values. A column dropped from the query, or one that changes size or
// type, fails here by name.
class EmpresaSPED : public FiscalTeste {};

TEST_F(EmpresaSPED, EmpresaTrazTodasAsColunasDaConfiguracao) {
    TDmSPED dm;
    ASSERT_TRUE(dm.Dados_Empresa(1));
    for (const char* nome :
         {"ID", "RAZAO_SOCIAL", "ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF", "CEP", "CNPJ_CPF",
          "INSCRICAO_RG", "TELEFONE", "TELEFAX", "CONTATO", "EMAIL", "SITE", "INSC_MUNIC", "FANTASIA", "COD_MUNICIPIO",
          "IDCONTADOR", "CRT", "COD_SUFRAMA", "ID_EMPRESA", "TIPO_EMPRESA", "TIPO_BUSCA_CLIENTE", "CONF_LANC_CAIXA",
          "TIPODOC_PADRAO", "EXIBIR", "CADASTRAR_CHEQUES", "PATHLOGOMARCA", "TELAVENDAPADRAO", "CLIENTE_PADRAO",
          "VENDEDOR_PADRAO", "CLASSIFICA_PADRAO", "FORMAPAG_PADRAO", "INDICE_TIJOLO", "INDICE_ISOPOR", "GRUPO_PADRAO",
          "TIPO_COMISSAO", "INDICE_OUTROS", "MARGEM_LUCRO", "TIPO_CALC_PERC", "ESTOQUE_NEGATICO",
          "PERMITIRVALORNEGATIVO", "NUMPED_SEQ", "COMISSAO_INTEGRAL_SEG", "COMISSAO_INTEGRAL_TER",
          "COMISSAO_INTEGRAL_QUA", "COMISSAO_INTEGRAL_QUI", "COMISSAO_INTEGRAL_SEX", "COMISSAO_INTEGRAL_SAB",
          "COMISSAO_INTEGRAL_DOM", "ATUALIZAR_PRECO", "CONTROLAR_ESTCOMP", "VERSAO_LAYOUT", "PERFIL_APRESENTA",
          "INDICADOR_ATV", "COD_PAIS", "DIAS_AGENDA", "MODELO_PEDIDO", "PED_EDITAR_CLI", "EXIBE_IMPOSTO",
          "IMPOSTO_MENSAGEM", "COD_RECEITA"})
        EXPECT_NE(dm.CdsEmpresa.FindField(nome), nullptr) << nome;
    // The back office's settings kept with the company: widths and kinds as it writes them.
    struct Caso {
        const char* nome;
        // Above zero, it is the size the field must have; zero asks for an integer field instead,
        // as for GRUPO_PADRAO.
        int tamanho;  // 0: a number
    } casos[] = {{"CONF_LANC_CAIXA", 1}, {"PATHLOGOMARCA", 200}, {"GRUPO_PADRAO", 0},   {"DIAS_AGENDA", 0},
                 {"MODELO_PEDIDO", 0},   {"EXIBE_IMPOSTO", 1},   {"IMPOSTO_MENSAGEM", 1}};
    for (const Caso& c : casos) {
        const db::TField* f = dm.CdsEmpresa.FindField(c.nome);
        // Has to stop the test, since the lines below use the pointer.
        ASSERT_NE(f, nullptr) << c.nome;
        if (c.tamanho) EXPECT_EQ(f->Size(), c.tamanho) << c.nome;
        else EXPECT_EQ(f->DataType(), db::TFieldType::ftInteger) << c.nome;
    }
}

}  // namespace
