-- Stored procedures of the commerce module (after the generators they use).

-- A copy of a product for a colour and size; O_ID is the new product's id,
-- 0 when the product does not exist. The copy gets its id as bar code and
-- waits for the back office (SINCRONIZADO "N").
set term ^ ;
create procedure PROC_CLONAR_PRODUTO (PID INTEGER, PIDCOR INTEGER, PIDTAMANHO INTEGER)
returns (O_ID INTEGER)
as
begin
  o_id = 0;
  if (exists(select 1 from produtos where id = :pid)) then
  begin
    o_id = gen_id(produtos_id, 1);
    insert into produtos (id, descricao, referencia, ean13, dun14, grupo, subgrupo, unidade, quant_caixa,
      aliquota_icms, aliquota_ipi, estoque, preco_compra, preco_venda, tipoprod, perc_desc, perc_com, ativo,
      tipo_produto, margem_lucro, controlar_estoque, tributacao, fracionado, codigo_ncm, reducao_base,
      edita_desc_ped, md5registro, garantia, garantia_meses, combustivel, ippt, iat, mva, aliquota_pis,
      aliquota_cofins, sincronizado, excecao_ncm, indicea, cst_interno, cfop_interno, csosn_interno,
      bens_consumo, prod_componente, idprodprincipal, prod_finalidade, vidautil_meses, cod_cest, pesavel,
      cst_pis, cst_cofins, dt_ini_promo, dt_fim_promo, preco_promocao, id_cor, id_tamanho, path_imagem)
    select :o_id, descricao, referencia, lpad(:o_id, 13, '0'), dun14, grupo, subgrupo, unidade, quant_caixa,
      aliquota_icms, aliquota_ipi, 0, preco_compra, preco_venda, tipoprod, perc_desc, perc_com, ativo,
      tipo_produto, margem_lucro, controlar_estoque, tributacao, fracionado, codigo_ncm, reducao_base,
      edita_desc_ped, null, garantia, garantia_meses, combustivel, ippt, iat, mva, aliquota_pis,
      aliquota_cofins, 'N', excecao_ncm, indicea, cst_interno, cfop_interno, csosn_interno,
      bens_consumo, prod_componente, :pid, prod_finalidade, vidautil_meses, cod_cest, pesavel,
      cst_pis, cst_cofins, dt_ini_promo, dt_fim_promo, preco_promocao, :pidcor, :pidtamanho, path_imagem
    from produtos where id = :pid;
  end
  suspend;
end^
set term ; ^
