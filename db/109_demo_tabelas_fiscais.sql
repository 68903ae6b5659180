-- Demo data base: the official code lists the till shows and checks against
-- (the CFOPs of a shop and a fuel station, the ICMS situations of national
-- goods, the Simples Nacional situations, a few countries and CNAE classes).

insert into CFOP (CFCOD, CFNOME) values ('1102', 'Compra para comercialização');
insert into CFOP (CFCOD, CFNOME) values ('1202', 'Devolução de venda de mercadoria adquirida ou recebida de terceiros');
insert into CFOP (CFCOD, CFNOME) values ('1403', 'Compra para comercialização em operação com mercadoria sujeita ao regime de substituição tributária');
insert into CFOP (CFCOD, CFNOME) values ('1411', 'Devolução de venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária');
insert into CFOP (CFCOD, CFNOME) values ('1652', 'Compra de combustível ou lubrificante para comercialização');
insert into CFOP (CFCOD, CFNOME) values ('5101', 'Venda de produção do estabelecimento');
insert into CFOP (CFCOD, CFNOME) values ('5102', 'Venda de mercadoria adquirida ou recebida de terceiros');
insert into CFOP (CFCOD, CFNOME) values ('5103', 'Venda de produção do estabelecimento, efetuada fora do estabelecimento');
insert into CFOP (CFCOD, CFNOME) values ('5104', 'Venda de mercadoria adquirida ou recebida de terceiros, efetuada fora do estabelecimento');
insert into CFOP (CFCOD, CFNOME) values ('5405', 'Venda de mercadoria adquirida ou recebida de terceiros em operação com mercadoria sujeita ao regime de substituição tributária, na condição de contribuinte substituído');
insert into CFOP (CFCOD, CFNOME) values ('5656', 'Venda de combustível ou lubrificante adquirido ou recebido de terceiros destinado a consumidor ou usuário final');
insert into CFOP (CFCOD, CFNOME) values ('5667', 'Venda de combustível ou lubrificante a consumidor ou usuário final estabelecido em outra unidade da Federação');
insert into CFOP (CFCOD, CFNOME) values ('5929', 'Lançamento efetuado em decorrência de emissão de documento fiscal relativo a operação ou prestação também registrada em equipamento Emissor de Cupom Fiscal - ECF');
insert into CFOP (CFCOD, CFNOME) values ('5933', 'Prestação de serviço tributado pelo ISSQN');
insert into CFOP (CFCOD, CFNOME) values ('5949', 'Outra saída de mercadoria ou prestação de serviço não especificado');
insert into CFOP (CFCOD, CFNOME) values ('6102', 'Venda de mercadoria adquirida ou recebida de terceiros');
insert into CFOP (CFCOD, CFNOME) values ('6108', 'Venda de mercadoria adquirida ou recebida de terceiros, destinada a não contribuinte');

insert into CST (CODIGO, DESCRICAO) values ('000', 'Tributada integralmente');
insert into CST (CODIGO, DESCRICAO) values ('010', 'Tributada e com cobrança do ICMS por substituição tributária');
insert into CST (CODIGO, DESCRICAO) values ('020', 'Com redução de base de cálculo');
insert into CST (CODIGO, DESCRICAO) values ('030', 'Isenta ou não tributada e com cobrança do ICMS por substituição tributária');
insert into CST (CODIGO, DESCRICAO) values ('040', 'Isenta');
insert into CST (CODIGO, DESCRICAO) values ('041', 'Não tributada');
insert into CST (CODIGO, DESCRICAO) values ('050', 'Suspensão');
insert into CST (CODIGO, DESCRICAO) values ('051', 'Diferimento');
insert into CST (CODIGO, DESCRICAO) values ('060', 'ICMS cobrado anteriormente por substituição tributária');
insert into CST (CODIGO, DESCRICAO) values ('070', 'Com redução de base de cálculo e cobrança do ICMS por substituição tributária');
insert into CST (CODIGO, DESCRICAO) values ('090', 'Outras');

insert into CSOSN (CODIGO, DESCRICAO) values ('101', 'Tributada pelo Simples Nacional com permissão de crédito');
insert into CSOSN (CODIGO, DESCRICAO) values ('102', 'Tributada pelo Simples Nacional sem permissão de crédito');
insert into CSOSN (CODIGO, DESCRICAO) values ('103', 'Isenção do ICMS no Simples Nacional para faixa de receita bruta');
insert into CSOSN (CODIGO, DESCRICAO) values ('201', 'Tributada pelo Simples Nacional com permissão de crédito e com cobrança do ICMS por ST');
insert into CSOSN (CODIGO, DESCRICAO) values ('202', 'Tributada pelo Simples Nacional sem permissão de crédito e com cobrança do ICMS por ST');
insert into CSOSN (CODIGO, DESCRICAO) values ('203', 'Isenção do ICMS no Simples Nacional para faixa de receita bruta e com cobrança do ICMS por ST');
insert into CSOSN (CODIGO, DESCRICAO) values ('300', 'Imune');
insert into CSOSN (CODIGO, DESCRICAO) values ('400', 'Não tributada pelo Simples Nacional');
insert into CSOSN (CODIGO, DESCRICAO) values ('500', 'ICMS cobrado anteriormente por substituição tributária (substituído) ou por antecipação');
insert into CSOSN (CODIGO, DESCRICAO) values ('900', 'Outros');

insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('1058', 'BRASIL', '55');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('0639', 'ARGENTINA', '54');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('5860', 'PARAGUAI', '595');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('8451', 'URUGUAI', '598');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('2496', 'ESTADOS UNIDOS', '1');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('6076', 'PORTUGAL', '351');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('0230', 'ALEMANHA', '49');
insert into COD_PAIS (COD_PAIS, PAIS, DDI) values ('1600', 'CHINA', '86');

insert into CNAE (SECAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO)
  values ('G', '47', '47.1', '47.11-3', '4711-3/02', 'Comércio varejista de mercadorias em geral, com predominância de produtos alimentícios - supermercados');
insert into CNAE (SECAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO)
  values ('G', '47', '47.1', '47.12-1', '4712-1/00', 'Comércio varejista de mercadorias em geral, com predominância de produtos alimentícios - minimercados, mercearias e armazéns');
insert into CNAE (SECAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO)
  values ('G', '47', '47.3', '47.31-8', '4731-8/00', 'Comércio varejista de combustíveis para veículos automotores');
insert into CNAE (SECAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO)
  values ('G', '47', '47.3', '47.32-6', '4732-6/00', 'Comércio varejista de lubrificantes');
insert into CNAE (SECAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO)
  values ('G', '47', '47.7', '47.71-7', '4771-7/01', 'Comércio varejista de produtos farmacêuticos, sem manipulação de fórmulas');
insert into CNAE (SECAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO)
  values ('I', '56', '56.1', '56.11-2', '5611-2/01', 'Restaurantes e similares');
