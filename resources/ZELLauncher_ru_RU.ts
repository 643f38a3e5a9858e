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
        <source>Не удалось прочитать состояние модов</source>
        <translation>Не удалось прочитать состояние модов</translation>
    </message>
    <message>
        <source>Повреждён файл состояния модов</source>
        <translation>Повреждён файл состояния модов</translation>
    </message>
    <message>
        <source>Не удалось сохранить состояние модов</source>
        <translation>Не удалось сохранить состояние модов</translation>
    </message>
    <message>
        <source>Не удалось записать журнал изменений модов</source>
        <translation>Не удалось записать журнал изменений модов</translation>
    </message>
    <message>
        <source>Не удалось удалить журнал модов</source>
        <translation>Не удалось удалить журнал модов</translation>
    </message>
    <message>
        <source>Не удалось прочитать журнал модов</source>
        <translation>Не удалось прочитать журнал модов</translation>
    </message>
    <message>
        <source>Повреждён журнал модов</source>
        <translation>Повреждён журнал модов</translation>
    </message>
    <message>
        <source>Недопустимый журнал модов</source>
        <translation>Недопустимый журнал модов</translation>
    </message>
    <message>
        <source>Недопустимый журнал обновления мода</source>
        <translation>Недопустимый журнал обновления мода</translation>
    </message>
    <message>
        <source>Папка резервных копий является ссылкой</source>
        <translation>Папка резервных копий является ссылкой</translation>
    </message>
    <message>
        <source>Не удалось удалить файл мода: %1</source>
        <translation>Не удалось удалить файл мода: %1</translation>
    </message>
    <message>
        <source>Резервная копия повреждена: %1</source>
        <translation>Резервная копия повреждена: %1</translation>
    </message>
    <message>
        <source>Повреждена копия прежней версии мода: %1</source>
        <translation>Повреждена копия прежней версии мода: %1</translation>
    </message>
    <message>
        <source>Повреждена резервная копия файла %1</source>
        <translation>Повреждена резервная копия файла %1</translation>
    </message>
    <message>
        <source>Не удалось удалить файл обновления %1</source>
        <translation>Не удалось удалить файл обновления %1</translation>
    </message>
    <message>
        <source>Не удалось восстановить оригинал %1</source>
        <translation>Не удалось восстановить оригинал %1</translation>
    </message>
    <message>
        <source>Не удалось восстановить прежний файл %1</source>
        <translation>Не удалось восстановить прежний файл %1</translation>
    </message>
    <message>
        <source>Повреждён журнал изменения модов</source>
        <translation>Повреждён журнал изменения модов</translation>
    </message>
    <message>
        <source>Повреждена копия файла %1</source>
        <translation>Повреждена копия файла %1</translation>
    </message>
    <message>
        <source>Не удалось удалить файл %1</source>
        <translation>Не удалось удалить файл %1</translation>
    </message>
</context>
</TS>
