-- The demo station's forecourt: a second pump with a nozzle on each tank, the
-- first controller on serial port 1 (the simulated forecourt answers there),
-- and the open LMC book.
insert into BOMBAS_ABASTEC (ID, DESCRICAO, BOMBA_NUMERO, SERIE, FABRICANTE, MODELO, TIPO_MEDICAO)
values (2, 'BOMBA 02', 2, 'BB0002', 'WAYNE', 'HELIX 6000', 0);
insert into BICOS_ABASTEC (ID, ID_TANQUE, ID_BOMBA, BICO_CONCENTRADOR, PRECO, ENCERRANTE, NUM_LOGICO, ATIVO)
values (3, 1, 2, '03', 5.79, 23456.789, '03', 'S');
insert into BICOS_ABASTEC (ID, ID_TANQUE, ID_BOMBA, BICO_CONCENTRADOR, PRECO, ENCERRANTE, NUM_LOGICO, ATIVO)
values (4, 2, 2, '04', 3.99, 12345.600, '04', 'S');

insert into CONFIG_POSTO (ID, PORTA_CBC, IP_CBC, TIPO_CBC, PORTA_IP_CBC, CBC_IDENTIFICADOR, CONCENTRADOR,
  SPI_SERIAL, SPI_HOST, SPI_IP)
values (1, 1, 'localhost', 1, 2001, 'N', 0, 1, 'localhost', 0);

insert into LIVRO_LMC (NUM_LIVRO, QUANT_PAG, DATA_ABERTURA, PAG_ATUAL_IMPRESSA) values (1, 200, '2026-12-01', 0);

alter sequence BOMBAS_ABASTEC_ID restart with 2;
alter sequence BICOS_ABASTEC_ID restart with 4;
alter sequence CONFIG_POSTO_ID restart with 1;
