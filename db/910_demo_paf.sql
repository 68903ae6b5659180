-- Demo till's fiscal printer: the till 001 bound to the stand-in printer and
-- the printer settings used when the PAF settings file is missing.

insert into CONFIG_PDV (ID, PORTA, MODELO, BAUDRATE, DATABITS, PARITY, STOPBITS, HANDSHAKING, HARDFLOW, SOFTFLOW)
values (1, 'COM1', 1, 9600, 8, 0, 0, 2, 1, 0);

insert into DADOS_PDV (CAIXA, DESCRICAO, SERIAL_ECF, ATIVO, SINCRONIZADO, LETRA_ADD, MODELO_ECF, TIPO_ECF,
  MARCA_ECF, VERSAO_ECF, DATA_SB, HORA_SB, IDEMPRESA)
values ('001', 'CAIXA 01', 'NAOFISCAL0000001', 'T', 'S', ' ', 'NAO FISCAL', 'ECF-IF', 'BRIO', '01.00.00',
  '2026-01-02', '08:00:00', 1);

set generator CONFIG_PDV_ID to 1;
