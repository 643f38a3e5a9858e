<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>Mods</name>
    <message>
        <source>Недоступна папка хранения модов</source>
        <translation>Недоступна папка хранения модов</translation>
    </message>
    <message>
        <source>Недопустимый путь в моде: %1</source>
        <translation>Недопустимый путь в моде: %1</translation>
    </message>
    <message>
        <source>Путь мода занят ссылкой или папкой: %1</source>
        <translation>Путь мода занят ссылкой или папкой: %1</translation>
    </message>
    <message>
        <source>Неоднозначный регистр пути мода: %1</source>
        <translation>Неоднозначный регистр пути мода: %1</translation>
    </message>
    <message>
        <source>Не удалось открыть %1</source>
        <translation>Не удалось открыть %1</translation>
    </message>
    <message>
        <source>Не удалось создать папку для %1</source>
        <translation>Не удалось создать папку для %1</translation>
    </message>
    <message>
        <source>Не удалось записать %1</source>
        <translation>Не удалось записать %1</translation>
    </message>
    <message>
        <source>Ошибка копирования %1</source>
        <translation>Ошибка копирования %1</translation>
    </message>
    <message>
        <source>Не удалось заменить %1</source>
        <translation>Не удалось заменить %1</translation>
    </message>
    <message>
        <source>Повреждён файл мода или резервная копия: %1</source>
        <translation>Повреждён файл мода или резервная копия: %1</translation>
    </message>
    <message>
        <source>Повреждено хранилище файлов модов: %1</source>
        <translation>Повреждено хранилище файлов модов: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки сохранённого файла мода: %1</source>
        <translation>Ошибка проверки сохранённого файла мода: %1</translation>
    </message>
    <message>
        <source>Ошибка чтения или сохранения каталога модов</source>
        <translation>Ошибка чтения или сохранения каталога модов</translation>
    </message>
    <message>
        <source>Сервер недоступен — показан сохранённый каталог</source>
        <translation>Сервер недоступен — показан сохранённый каталог</translation>
    </message>
    <message>
        <source>Каталог модов недоступен: %1</source>
        <translation>Каталог модов недоступен: %1</translation>
    </message>
</context>
</TS>
