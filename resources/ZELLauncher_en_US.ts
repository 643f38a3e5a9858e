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
        <source>Нельзя автоматически объединить файл %1 с модами «%2»</source>
        <translation>Cannot automatically merge file %1 with mods “%2”</translation>
    </message>
    <message>
        <source>Функция или константа %1 в файле %2 изменена также модами «%3». Совместная установка невозможна без патча совместимости.</source>
        <translation>Function or constant %1 in file %2 is also changed by mods “%3”. Installing them together requires a compatibility patch.</translation>
    </message>
    <message>
        <source>Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без патча совместимости.</source>
        <translation>Changes to file %1 conflict with mods “%2”. Installing them together requires a compatibility patch.</translation>
    </message>
    <message>
        <source>Не удалось сохранить объединённый файл %1</source>
        <translation>Could not save merged file %1</translation>
    </message>
</context>
</TS>
