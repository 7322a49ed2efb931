-- What wixl 0.101 cannot express, added by msibuild to the package it built from telvora.wxs.
-- One statement per ";" at a line's end; lines starting with "--" are dropped (make_msi.py), @FILE_VERSION@
-- is the program's four-number version.

-- telvora.exe is a versioned file (wixl leaves the column empty): an upgrade replaces it by its higher file
-- version, whatever its dates, and a versioned file carries no hash.
UPDATE `File` SET `Version` = '@FILE_VERSION@', `Language` = '1029' WHERE `File` = 'telvora.exe';
DELETE FROM `MsiFileHash` WHERE `File_` = 'telvora.exe';

-- The INI is the administrator's: installed only while no telvora.ini is in the folder, and never
-- replaced (msidbComponentAttributesNeverOverwrite 128, with 64-bit 256). The package still registers as a
-- client of the file, so removing an older version during an upgrade leaves it.
UPDATE `Component` SET `Attributes` = 384 WHERE `Component` = 'Settings';

-- SERVER=... and WEB_PREFIX=... from msiexec's command line go into a new INI only: each component is
-- installed when its property is given and no INI was found before installing.
UPDATE `Component` SET `Condition` = 'SERVER AND NOT TELVORA_INI_FOUND' WHERE `Component` = 'ServerSetting';
UPDATE `Component` SET `Condition` = 'WEB_PREFIX AND NOT TELVORA_INI_FOUND' WHERE `Component` = 'WebPrefixSetting';

-- telvora.ini in the program's folder before anything is installed (AppSearch runs before costing, when the
-- folder's own property is not set yet, so the search names the folder by its parent).
INSERT INTO `Signature` (`Signature`, `FileName`) VALUES ('TelvoraIni', 'telvora.ini');
CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255), `Depth` SHORT PRIMARY KEY `Signature_`, `Parent`, `Path`);
INSERT INTO `DrLocator` (`Signature_`, `Path`, `Depth`) VALUES ('TelvoraIni', '[ProgramFiles64Folder]Telvora', 0);
INSERT INTO `AppSearch` (`Property`, `Signature_`) VALUES ('TELVORA_INI_FOUND', 'TelvoraIni');

-- The values, written into [CONNECTION] of the INI just installed (action 0: add or replace the line).
CREATE TABLE `IniFile` (`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL LOCALIZABLE, `DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE, `Value` CHAR(255) NOT NULL LOCALIZABLE, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL PRIMARY KEY `IniFile`);
INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, `Component_`) VALUES ('IniServer', 'telvora.ini', 'TelvoraFolder', 'CONNECTION', 'SERVER', '[SERVER]', 0, 'ServerSetting');
INSERT INTO `IniFile` (`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, `Component_`) VALUES ('IniWebPrefix', 'telvora.ini', 'TelvoraFolder', 'CONNECTION', 'WEB_PREFIX', '[WEB_PREFIX]', 0, 'WebPrefixSetting');

-- Passed to the installation's server side also where it runs elevated for a user (group policy).
UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;SERVER;WEB_PREFIX;TELVORA_INI_FOUND' WHERE `Property` = 'SecureCustomProperties';
