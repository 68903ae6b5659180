-- November 2026 at the till, for the fiscal-files tests: every day a fiscal
-- coupon (petrol under substitution and a lubricant at 18 %), an NFC-e of
-- two waters and the day's Z reduction with its totalizers. One statement.
execute block as
  declare variable d INTEGER = 0;
  declare variable dia TIMESTAMP;
  declare variable ped INTEGER;
  declare variable z INTEGER;
begin
  while (d < 30) do
  begin
    dia = dateadd(d day to timestamp '2026-11-01 00:00:00');
    -- The fiscal coupon: 20 litres of petrol (substitution) and one oil (18 %).
    ped = 1000 + d * 2;
    insert into PEDIDO (ID, PEDIDO_NUM, IDCLIENTE, ID_VENDEDOR, DATA_PEDIDO, DATA_ENTREGA, ID_CLASSIFICACAO, CONFIRMADA,
      VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL, CANCELADO, CLIENTE, COO, CCF, CNPJCPF, CAIXA, IDEMPRESA, NUMSERIEECF,
      VALOR_PIS, VALOR_COFINS, MODELO)
    values (:ped, :ped, 1, 1, :dia, :dia, 1, 'S', 145.70, 0, 0, 145.70, 'N', 'CONSUMIDOR FINAL', 100 + :d * 3, 50 + :d,
      '', '001', 1, 'QD0000000000000001', 0, 0, '2D');
    insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL,
      CANCELADO, NUM_ITEM, CST, CFOP, ALIQ_ICMS, BASE_ICMS, VALOR_ICMS, UNIDADE, COO, CCF, VALOR_PIS, VALOR_COFINS)
    values (:ped * 10 + 1, :ped, 1, 'GASOLINA COMUM', 20, 5.79, 0, 0, 115.80, 'N', 1, '060', '5656', 0, 0, 0, 'L',
      100 + :d * 3, 50 + :d, 0, 0);
    insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL,
      CANCELADO, NUM_ITEM, CST, CFOP, ALIQ_ICMS, BASE_ICMS, VALOR_ICMS, UNIDADE, COO, CCF, VALOR_PIS, VALOR_COFINS)
    values (:ped * 10 + 2, :ped, 3, 'ÓLEO LUBRIFICANTE 20W50 1L', 1, 29.90, 0, 0, 29.90, 'N', 2, '000', '5102', 18,
      29.90, 5.38, 'UN', 100 + :d * 3, 50 + :d, 0, 0);
    -- The NFC-e: two waters.
    ped = ped + 1;
    insert into PEDIDO (ID, PEDIDO_NUM, IDCLIENTE, ID_VENDEDOR, DATA_PEDIDO, DATA_ENTREGA, ID_CLASSIFICACAO, CONFIRMADA,
      VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL, CANCELADO, CLIENTE, CAIXA, IDEMPRESA, CHAVE_NFE, STATUS_NFE, NUMERO_DOC,
      BASE_ICMS, VALOR_ICMS, VALOR_PIS, VALOR_COFINS, MODELO)
    values (:ped, :ped, 1, 1, :dia, :dia, 3, 'S', 5.00, 0, 0, 5.00, 'N', 'CONSUMIDOR FINAL', '001', 1,
      '352611112223330001816500100000' || lpad(:d + 1, 4, '0') || '1000000001', '100', :d + 1, 5.00, 0.90, 0, 0, '65');
    insert into PEDIDO_ITENS (ID, IDPEDIDO, IDPRODUTO, DESCRICAO, QUANTIDADE, VALOR, DESCONTO, ACRESCIMO, VALOR_TOTAL,
      CANCELADO, NUM_ITEM, CST, CFOP, ALIQ_ICMS, BASE_ICMS, VALOR_ICMS, UNIDADE, VALOR_PIS, VALOR_COFINS)
    values (:ped * 10 + 1, :ped, 4, 'ÁGUA MINERAL 500ML', 2, 2.50, 0, 0, 5.00, 'N', 1, '000', '5102', 18, 5.00, 0.90,
      'UN', 0, 0);
    -- The day's Z reduction.
    z = 500 + d;
    insert into REGISTRO60M (ID, DATA_EMISSAO, HORA_EMISSAO, DATA_MOVIMENTO, SERIAECF, CONTADOR_REINICIO,
      CONTADOR_REDUCAO, COO_INICIAL, COO_FINAL, VENDA_BRUTA, GRANDE_TOTAL, CAIXA, IDEMPRESA, AUTOMATICA)
    values (:z, :dia, :dia, :dia, 'QD0000000000000001', 1, 10 + :d, 100 + :d * 3, 102 + :d * 3, 145.70,
      10000 + 145.70 * (:d + 1), '001', 1, 'N');
    insert into REGISTRO60A (ID, ID_REG60M, ALIQUOTA_TRIB, TOTALIZADOR, CAIXA, DATA_MOVIMENTO, SERIAECF,
      CONTADOR_REINICIO, CONTADOR_REDUCAO)
    values (:z * 10 + 1, :z, 'F', 115.80, '001', :dia, 'QD0000000000000001', 1, 10 + :d);
    insert into REGISTRO60A (ID, ID_REG60M, ALIQUOTA_TRIB, TOTALIZADOR, CAIXA, DATA_MOVIMENTO, SERIAECF,
      CONTADOR_REINICIO, CONTADOR_REDUCAO)
    values (:z * 10 + 2, :z, '1800', 29.90, '001', :dia, 'QD0000000000000001', 1, 10 + :d);
    insert into REGISTRO60A (ID, ID_REG60M, ALIQUOTA_TRIB, TOTALIZADOR, CAIXA, DATA_MOVIMENTO, SERIAECF,
      CONTADOR_REINICIO, CONTADOR_REDUCAO)
    values (:z * 10 + 3, :z, 'CANC', 0, '001', :dia, 'QD0000000000000001', 1, 10 + :d);
    d = d + 1;
  end
end
