<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>Mods</name>
    <message>
        <source>Недоступна папка хранения модов</source>
        <translation>Mod storage directory is unavailable</translation>
    </message>
    <message>
        <source>Недопустимый путь в моде: %1</source>
        <translation>Invalid path in mod: %1</translation>
    </message>
    <message>
        <source>Путь мода занят ссылкой или папкой: %1</source>
        <translation>Mod path is a link or directory: %1</translation>
    </message>
    <message>
        <source>Неоднозначный регистр пути мода: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Не удалось открыть %1</source>
        <translation>Could not open %1</translation>
    </message>
    <message>
        <source>Не удалось создать папку для %1</source>
        <translation>Could not create a directory for %1</translation>
    </message>
    <message>
        <source>Не удалось записать %1</source>
        <translation>Could not write %1</translation>
    </message>
    <message>
        <source>Ошибка копирования %1</source>
        <translation>Could not copy %1</translation>
    </message>
    <message>
        <source>Не удалось заменить %1</source>
        <translation>Could not replace %1</translation>
    </message>
    <message>
        <source>Повреждён файл мода или резервная копия: %1</source>
        <translation>Mod file or backup is damaged: %1</translation>
    </message>
    <message>
        <source>Повреждено хранилище файлов модов: %1</source>
        <translation>Mod file storage is damaged: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки сохранённого файла мода: %1</source>
        <translation>Could not verify saved mod file: %1</translation>
    </message>
    <message>
        <source>Ошибка чтения или сохранения каталога модов</source>
        <translation>Could not read or save the mod catalog</translation>
    </message>
    <message>
        <source>Сервер недоступен — показан сохранённый каталог</source>
        <translation>Server unavailable — showing the cached catalog</translation>
    </message>
    <message>
        <source>Каталог модов недоступен: %1</source>
        <translation>Mod catalog unavailable: %1</translation>
    </message>
</context>
</TS>
