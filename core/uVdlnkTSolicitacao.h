#pragma once
// The authorisation of the pharmacy-benefit programme as its query answer
// returns it: the header of the answer and one item per authorised medicine.
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Math.h"

struct TMedicamentos {
    rtl::Currency Preco_AVista, Preco_AReceber, Preco_Medio, Preco_Venda, Valor_Reembolso, Valor_Subsidio;
    double Qtd_Autorizada = 0;
    double Percentual_Repos = 0;
    double Percentual_VidaLink = 0;
    std::string Ean;
};

class TSolicitacao {
public:
    std::string Cod_Rdsposta, CNPJ, Sequencia, Id_Funcao, Autorizacao, Cod_Conveniado, NSU_Autorizacao,
        Nome_Conveniado, Tipo_Autorizacao, Mensagem, Plano_Convenio;
    rtl::TStringList ComprovanteVinculado;  // the lines of the programme's receipt

    int Count() const { return static_cast<int>(FItens.size()); }
    TMedicamentos& Items(int Index) { return FItens.at(static_cast<size_t>(Index)); }
    const TMedicamentos& Items(int Index) const { return FItens.at(static_cast<size_t>(Index)); }
    TMedicamentos& Add() { return FItens.emplace_back(); }
    void Clear() { FItens.clear(); }

private:
    std::vector<TMedicamentos> FItens;
};
