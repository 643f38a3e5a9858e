<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>FileDownloader</name>
    <message>
        <source>Cannot open file for writing: %1</source>
        <translation>Не удалось открыть файл для записи: %1</translation>
    </message>
    <message>
        <source>Cannot write file: %1</source>
        <translation>Не удалось записать файл: %1</translation>
    </message>
    <message>
        <source>Unexpected HTTP status %1</source>
        <translation>Неожиданный HTTP-статус %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>ZEL Launcher</source>
        <translation>ZEL Launcher</translation>
    </message>
    <message>
        <source>Ошибка файла</source>
        <translation>Ошибка файла</translation>
    </message>
    <message>
        <source>Невозможно открыть файл настроек</source>
        <translation>Невозможно открыть файл настроек</translation>
    </message>
    <message>
        <source>Новости игры</source>
        <translation>Новости игры</translation>
    </message>
    <message>
        <source>Новости лаунчера</source>
        <translation>Новости лаунчера</translation>
    </message>
    <message>
        <source>Обновить...▲</source>
        <translation>Обновить...▲</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Запуск</source>
        <translation>Запуск</translation>
    </message>
    <message>
        <source>Инициализация…</source>
        <translation>Инициализация…</translation>
    </message>
    <message>
        <source>Инициализация завершена</source>
        <translation>Инициализация завершена</translation>
    </message>
    <message>
        <source>Новая версия </source>
        <translation>Новая версия </translation>
    </message>
    <message>
        <source>Доступна новая версия лаунчера. Всегда устанавливайте новые версии, т.к. они включают в себя исправление ошибок и новый функционал. Установить новую версию? Внимание, установка может занимать несколько минут. Если установка длится дольше - перезапустите программу</source>
        <translation>Доступна новая версия лаунчера. Всегда устанавливайте новые версии, т.к. они включают в себя исправление ошибок и новый функционал. Установить новую версию? Внимание, установка может занимать несколько минут. Если установка длится дольше - перезапустите программу</translation>
    </message>
    <message>
        <source>Ожидайте...</source>
        <translation>Ожидайте...</translation>
    </message>
    <message>
        <source>Начат процесс обновления</source>
        <translation>Начат процесс обновления</translation>
    </message>
    <message>
        <source>Загрузка...</source>
        <translation>Загрузка...</translation>
    </message>
    <message>
        <source>Обновление завершено</source>
        <translation>Обновление завершено</translation>
    </message>
    <message>
        <source>Обновление завершено успешно, программа перезапустится</source>
        <translation>Обновление завершено успешно, программа перезапустится</translation>
    </message>
    <message>
        <source>Обновление лаунчера</source>
        <translation>Обновление лаунчера</translation>
    </message>
    <message>
        <source>Обновление лаунчера не завершено. Повторите попытку.</source>
        <translation>Обновление лаунчера не завершено. Повторите попытку.</translation>
    </message>
    <message>
        <source>Не удалось запустить новую версию лаунчера. Запустите её вручную.</source>
        <translation>Не удалось запустить новую версию лаунчера. Запустите её вручную.</translation>
    </message>
    <message>
        <source>Игра не запустилась</source>
        <translation>Игра не запустилась</translation>
    </message>
    <message>
        <source>Не удалось запустить игру командой:
%1</source>
        <translation>Не удалось запустить игру командой:
%1</translation>
    </message>
    <message>
        <source>Состояние модов повреждено</source>
        <translation>Состояние модов повреждено</translation>
    </message>
    <message>
        <source>Обновление игры</source>
        <translation>Обновление игры</translation>
    </message>
    <message>
        <source>Дождитесь окончания установки мода</source>
        <translation>Дождитесь окончания установки мода</translation>
    </message>
    <message>
        <source>Обновление игры не завершено. Повторите попытку.</source>
        <translation>Обновление игры не завершено. Повторите попытку.</translation>
    </message>
    <message>
        <source>Прерванное обновление</source>
        <translation>Прерванное обновление</translation>
    </message>
</context>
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
        <source>Загрузка манифеста мода…</source>
        <translation>Загрузка манифеста мода…</translation>
    </message>
    <message>
        <source>Загрузка архива мода…</source>
        <translation>Загрузка архива мода…</translation>
    </message>
    <message>
        <source>Проверка и установка файлов мода…</source>
        <translation>Проверка и установка файлов мода…</translation>
    </message>
    <message>
        <source>Поиск патча совместимости…</source>
        <translation>Поиск патча совместимости…</translation>
    </message>
    <message>
        <source>Загрузка патча совместимости…</source>
        <translation>Загрузка патча совместимости…</translation>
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
    <message>
        <source>Мод недоступен или уже установлен</source>
        <translation>Мод недоступен или уже установлен</translation>
    </message>
    <message>
        <source>Обновление мода недоступно для этой версии игры</source>
        <translation>Обновление мода недоступно для этой версии игры</translation>
    </message>
    <message>
        <source>В каталоге нет корректных данных архива или манифеста</source>
        <translation>В каталоге нет корректных данных архива или манифеста</translation>
    </message>
    <message>
        <source>Не удалось скачать манифест: %1</source>
        <translation>Не удалось скачать манифест: %1</translation>
    </message>
    <message>
        <source>Манифест не соответствует выбранному моду</source>
        <translation>Манифест не соответствует выбранному моду</translation>
    </message>
    <message>
        <source>Повреждён манифест мода</source>
        <translation>Повреждён манифест мода</translation>
    </message>
    <message>
        <source>Не удалось создать временный архив</source>
        <translation>Не удалось создать временный архив</translation>
    </message>
    <message>
        <source>Не удалось скачать архив: %1</source>
        <translation>Не удалось скачать архив: %1</translation>
    </message>
    <message>
        <source>Хеш или размер архива не совпадает с каталогом</source>
        <translation>Хеш или размер архива не совпадает с каталогом</translation>
    </message>
    <message>
        <source>Мод изменился на сервере во время загрузки. Обновите каталог и повторите попытку</source>
        <translation>Мод изменился на сервере во время загрузки. Обновите каталог и повторите попытку</translation>
    </message>
    <message>
        <source>Мод обновлён</source>
        <translation>Мод обновлён</translation>
    </message>
    <message>
        <source>Мод установлен</source>
        <translation>Мод установлен</translation>
    </message>
    <message>
        <source>Архив мода пуст</source>
        <translation>Архив мода пуст</translation>
    </message>
    <message>
        <source>Недопустимый файл в манифесте: %1</source>
        <translation>Недопустимый файл в манифесте: %1</translation>
    </message>
    <message>
        <source>Повтор файла в манифесте: %1</source>
        <translation>Повтор файла в манифесте: %1</translation>
    </message>
    <message>
        <source>Файл и папка пересекаются: %1</source>
        <translation>Файл и папка пересекаются: %1</translation>
    </message>
    <message>
        <source>Временная папка мода является ссылкой</source>
        <translation>Временная папка мода является ссылкой</translation>
    </message>
    <message>
        <source>Не удалось очистить временную папку мода</source>
        <translation>Не удалось очистить временную папку мода</translation>
    </message>
    <message>
        <source>Не удалось создать временную папку мода</source>
        <translation>Не удалось создать временную папку мода</translation>
    </message>
    <message>
        <source>Повреждён ZIP-архив мода</source>
        <translation>Повреждён ZIP-архив мода</translation>
    </message>
    <message>
        <source>Недопустимая запись в архиве: %1</source>
        <translation>Недопустимая запись в архиве: %1</translation>
    </message>
    <message>
        <source>Архив не совпадает с манифестом: %1</source>
        <translation>Архив не совпадает с манифестом: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки файла архива: %1</source>
        <translation>Ошибка проверки файла архива: %1</translation>
    </message>
    <message>
        <source>Архив содержит не все файлы мода</source>
        <translation>Архив содержит не все файлы мода</translation>
    </message>
    <message>
        <source>Проверка локального архива…</source>
        <translation>Проверка локального архива…</translation>
    </message>
    <message>
        <source>Локальный мод установлен</source>
        <translation>Локальный мод установлен</translation>
    </message>
    <message>
        <source>Операции с модами сейчас недоступны</source>
        <translation>Операции с модами сейчас недоступны</translation>
    </message>
    <message>
        <source>Укажите название, автора и описание (не более 1000 символов)</source>
        <translation>Укажите название, автора и описание (не более 1000 символов)</translation>
    </message>
    <message>
        <source>Локальный ZIP-архив недоступен или превышает 2 ГБ</source>
        <translation>Локальный ZIP-архив недоступен или превышает 2 ГБ</translation>
    </message>
    <message>
        <source>Не удалось открыть локальный ZIP-архив</source>
        <translation>Не удалось открыть локальный ZIP-архив</translation>
    </message>
    <message>
        <source>В архиве не найдена папка Program или RESOURCE</source>
        <translation>В архиве не найдена папка Program или RESOURCE</translation>
    </message>
    <message>
        <source>В архиве несколько подходящих папок Program/RESOURCE; выберите однозначный архив</source>
        <translation>В архиве несколько подходящих папок Program/RESOURCE; выберите однозначный архив</translation>
    </message>
    <message>
        <source>Папка игры Program/RESOURCE неоднозначна или является ссылкой</source>
        <translation>Папка игры Program/RESOURCE неоднозначна или является ссылкой</translation>
    </message>
    <message>
        <source>В папке игры отсутствует папка %1</source>
        <translation>В папке игры отсутствует папка %1</translation>
    </message>
    <message>
        <source>Не удалось подготовить временную папку локального мода</source>
        <translation>Не удалось подготовить временную папку локального мода</translation>
    </message>
    <message>
        <source>Ожидалась папка, но найден файл: %1</source>
        <translation>Ожидалась папка, но найден файл: %1</translation>
    </message>
    <message>
        <source>Локальный мод превышает допустимый размер: %1</source>
        <translation>Локальный мод превышает допустимый размер: %1</translation>
    </message>
    <message>
        <source>Повтор файла в локальном моде: %1</source>
        <translation>Повтор файла в локальном моде: %1</translation>
    </message>
    <message>
        <source>Не удалось распаковать файл: %1</source>
        <translation>Не удалось распаковать файл: %1</translation>
    </message>
    <message>
        <source>Архив повреждён или в выбранной папке Program/RESOURCE нет файлов</source>
        <translation>Архив повреждён или в выбранной папке Program/RESOURCE нет файлов</translation>
    </message>
    <message>
        <source>Не удалось установить локальный мод</source>
        <translation>Не удалось установить локальный мод</translation>
    </message>
    <message>
        <source>Не удалось очистить папку резервных копий</source>
        <translation>Не удалось очистить папку резервных копий</translation>
    </message>
    <message>
        <source>Не удалось создать резервную копию %1</source>
        <translation>Не удалось создать резервную копию %1</translation>
    </message>
    <message>
        <source>Нет списка файлов прежней версии мода</source>
        <translation>Нет списка файлов прежней версии мода</translation>
    </message>
    <message>
        <source>Папка резервных копий обновления недоступна</source>
        <translation>Папка резервных копий обновления недоступна</translation>
    </message>
    <message>
        <source>Файл прежней версии изменён или повреждён: %1</source>
        <translation>Файл прежней версии изменён или повреждён: %1</translation>
    </message>
    <message>
        <source>Не удалось сохранить оригинал %1</source>
        <translation>Не удалось сохранить оригинал %1</translation>
    </message>
    <message>
        <source>Не удалось записать журнал обновления мода</source>
        <translation>Не удалось записать журнал обновления мода</translation>
    </message>
    <message>
        <source>Не удалось удалить прежний файл мода: %1</source>
        <translation>Не удалось удалить прежний файл мода: %1</translation>
    </message>
    <message>
        <source>Ошибка проверки установленного файла %1</source>
        <translation>Ошибка проверки установленного файла %1</translation>
    </message>
    <message>
        <source>Обновление не удалось: %1. Не удалось восстановить прежний мод: %2</source>
        <translation>Обновление не удалось: %1. Не удалось восстановить прежний мод: %2</translation>
    </message>
    <message>
        <source>Операции с модами недоступны</source>
        <translation>Операции с модами недоступны</translation>
    </message>
    <message>
        <source>Нет списка файлов установленного мода</source>
        <translation>Нет списка файлов установленного мода</translation>
    </message>
    <message>
        <source>Повреждена запись файла мода: %1</source>
        <translation>Повреждена запись файла мода: %1</translation>
    </message>
    <message>
        <source>Резервная копия файла %1 повреждена</source>
        <translation>Резервная копия файла %1 повреждена</translation>
    </message>
    <message>
        <source>Не удалось удалить моды. Изменения отменены.</source>
        <translation>Не удалось удалить моды. Изменения отменены.</translation>
    </message>
    <message>
        <source>Повреждены данные патча совместимости</source>
        <translation>Повреждены данные патча совместимости</translation>
    </message>
    <message>
        <source>Нет файлов для изменения</source>
        <translation>Нет файлов для изменения</translation>
    </message>
    <message>
        <source>Файл %1 или его исходная копия изменены</source>
        <translation>Файл %1 или его исходная копия изменены</translation>
    </message>
    <message>
        <source>Повреждён список владельцев файла %1</source>
        <translation>Повреждён список владельцев файла %1</translation>
    </message>
    <message>
        <source>Файл %1 изменён после установки</source>
        <translation>Файл %1 изменён после установки</translation>
    </message>
    <message>
        <source>Отсутствует сохранённая версия файла %1 мода %2</source>
        <translation>Отсутствует сохранённая версия файла %1 мода %2</translation>
    </message>
    <message>
        <source>Патч совместимости не подходит к файлу %1</source>
        <translation>Патч совместимости не подходит к файлу %1</translation>
    </message>
    <message>
        <source>Повреждён файл патча совместимости %1</source>
        <translation>Повреждён файл патча совместимости %1</translation>
    </message>
    <message>
        <source>Патч совместимости содержит лишние или отсутствующие файлы</source>
        <translation>Патч совместимости содержит лишние или отсутствующие файлы</translation>
    </message>
    <message>
        <source>Файл %1 изменён во время подготовки установки</source>
        <translation>Файл %1 изменён во время подготовки установки</translation>
    </message>
    <message>
        <source>Не удалось завершить изменение мода: %1. Восстановление: %2</source>
        <translation>Не удалось завершить изменение мода: %1. Восстановление: %2</translation>
    </message>
    <message>
        <source>Нельзя автоматически объединить файл %1 с модами «%2»</source>
        <translation>Нельзя автоматически объединить файл %1 с модами «%2»</translation>
    </message>
    <message>
        <source>Функция или константа %1 в файле %2 изменена также модами «%3». Совместная установка невозможна без патча совместимости.</source>
        <translation>Функция или константа %1 в файле %2 изменена также модами «%3». Совместная установка невозможна без патча совместимости.</translation>
    </message>
    <message>
        <source>Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без патча совместимости.</source>
        <translation>Правки файла %1 пересекаются с модами «%2». Совместная установка невозможна без патча совместимости.</translation>
    </message>
    <message>
        <source>Не удалось сохранить объединённый файл %1</source>
        <translation>Не удалось сохранить объединённый файл %1</translation>
    </message>
    <message>
        <source>Не удалось подобрать патч совместимости. Установленные моды и файлы игры не изменены. %1</source>
        <translation>Не удалось подобрать патч совместимости. Установленные моды и файлы игры не изменены. %1</translation>
    </message>
    <message>
        <source>Не удалось проверить наличие патча совместимости. Установленные моды и файлы игры не изменены. %1</source>
        <translation>Не удалось проверить наличие патча совместимости. Установленные моды и файлы игры не изменены. %1</translation>
    </message>
    <message>
        <source>Для этой версии модов пока нет патча совместимости. Установленные моды и файлы игры не изменены.</source>
        <translation>Для этой версии модов пока нет патча совместимости. Установленные моды и файлы игры не изменены.</translation>
    </message>
    <message>
        <source>Сервер вернул повреждённые данные патча совместимости</source>
        <translation>Сервер вернул повреждённые данные патча совместимости</translation>
    </message>
    <message>
        <source>Повреждён манифест патча совместимости</source>
        <translation>Повреждён манифест патча совместимости</translation>
    </message>
    <message>
        <source>Не удалось сохранить патч совместимости</source>
        <translation>Не удалось сохранить патч совместимости</translation>
    </message>
    <message>
        <source>Мод обновлён с патчем совместимости «%1»</source>
        <translation>Мод обновлён с патчем совместимости «%1»</translation>
    </message>
    <message>
        <source>Мод установлен с патчем совместимости «%1»</source>
        <translation>Мод установлен с патчем совместимости «%1»</translation>
    </message>
    <message>
        <source>Не удалось установить патч совместимости</source>
        <translation>Не удалось установить патч совместимости</translation>
    </message>
    <message>
        <source>Файлы автоматически объединены с модами «%1». Совместимость не гарантируется: моды могут работать неправильно.</source>
        <translation>Файлы автоматически объединены с модами «%1». Совместимость не гарантируется: моды могут работать неправильно.</translation>
    </message>
    <message>
        <source>Мод не установлен или операции с модами недоступны</source>
        <translation>Мод не установлен или операции с модами недоступны</translation>
    </message>
    <message>
        <source>Файл %1 изменён после установки. Восстановление остановлено</source>
        <translation>Файл %1 изменён после установки. Восстановление остановлено</translation>
    </message>
    <message>
        <source>Повреждена сохранённая итоговая версия файла %1</source>
        <translation>Повреждена сохранённая итоговая версия файла %1</translation>
    </message>
    <message>
        <source>Повреждена сохранённая версия файла %1 мода %2</source>
        <translation>Повреждена сохранённая версия файла %1 мода %2</translation>
    </message>
    <message>
        <source>Не удалось прочитать %1</source>
        <translation>Не удалось прочитать %1</translation>
    </message>
    <message>
        <source>Ошибка проверки файла %1</source>
        <translation>Ошибка проверки файла %1</translation>
    </message>
    <message>
        <source>Папка модов используется другим окном лаунчера</source>
        <translation>Папка модов используется другим окном лаунчера</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>Выбор монитора</source>
        <translation>Выбор монитора</translation>
    </message>
    <message>
        <source>Установка разрешения</source>
        <translation>Установка разрешения</translation>
    </message>
    <message>
        <source>Корректная работа на ⚠️ разрешениях не гарантируется</source>
        <translation>Корректная работа на ⚠️ разрешениях не гарантируется</translation>
    </message>
    <message>
        <source>Режим сглаживания</source>
        <translation>Режим сглаживания</translation>
    </message>
    <message>
        <source>Выберите количество семплов для сглаживания. Для лучшей картинки установите MSAAx16. Для лучшей производительности отключите сглаживание.</source>
        <translation>Выберите количество семплов для сглаживания. Для лучшей картинки установите MSAAx16. Для лучшей производительности отключите сглаживание.</translation>
    </message>
    <message>
        <source>MSAA выкл</source>
        <translation>MSAA выкл</translation>
    </message>
    <message>
        <source>Вертикальная синхронизация</source>
        <translation>Вертикальная синхронизация</translation>
    </message>
    <message>
        <source>Вертикальная синхронизация. Включите, если видите сильные разрывы экрана. Отключите, если видите задержку ввода или пропускание кадров</source>
        <translation>Вертикальная синхронизация. Включите, если видите сильные разрывы экрана. Отключите, если видите задержку ввода или пропускание кадров</translation>
    </message>
    <message>
        <source>Выключить VSync</source>
        <translation>Выключить VSync</translation>
    </message>
    <message>
        <source>Включить VSync</source>
        <translation>Включить VSync</translation>
    </message>
    <message>
        <source>Ограничение кадров</source>
        <translation>Ограничение кадров</translation>
    </message>
    <message>
        <source>Отображение FPS</source>
        <translation>Отображение FPS</translation>
    </message>
    <message>
        <source>Показывать количество кадров в игре</source>
        <translation>Показывать количество кадров в игре</translation>
    </message>
    <message>
        <source>Скрыть FPS</source>
        <translation>Скрыть FPS</translation>
    </message>
    <message>
        <source>Отображать FPS</source>
        <translation>Отображать FPS</translation>
    </message>
    <message>
        <source>Режим запуска</source>
        <translation>Режим запуска</translation>
    </message>
    <message>
        <source>Сворачивание окна не поддеживается в полноэкранном режиме</source>
        <translation>Сворачивание окна не поддеживается в полноэкранном режиме</translation>
    </message>
    <message>
        <source>В окне</source>
        <translation>В окне</translation>
    </message>
    <message>
        <source>На весь экран</source>
        <translation>На весь экран</translation>
    </message>
    <message>
        <source>Приоритет сервера</source>
        <translation>Приоритет сервера</translation>
    </message>
    <message>
        <source>Приоритет сервера обновлений. Поменяйте сервер если не скачиваются обновления. Требуется перезапуск лаунчера для применения настроек!</source>
        <translation>Приоритет сервера обновлений. Поменяйте сервер если не скачиваются обновления. Требуется перезапуск лаунчера для применения настроек!</translation>
    </message>
    <message>
        <source>Россия</source>
        <translation>Россия</translation>
    </message>
    <message>
        <source>Нидерланды</source>
        <translation>Нидерланды</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Ошибка файла</source>
        <translation>Ошибка файла</translation>
    </message>
    <message>
        <source>Невозможно открыть файл настроек</source>
        <translation>Невозможно открыть файл настроек</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Внимание</translation>
    </message>
</context>
<context>
    <name>ServiceRequest</name>
    <message>
        <source>The answer ended after %1 of %2 bytes</source>
        <translation>Ответ оборвался после %1 из %2 байт</translation>
    </message>
    <message>
        <source>The answer is larger than %1 bytes</source>
        <translation>Ответ больше %1 байт</translation>
    </message>
    <message>
        <source>Сервис не ответил вовремя</source>
        <translation>Сервис не ответил вовремя</translation>
    </message>
    <message>
        <source>Сервис передаёт данные слишком медленно</source>
        <translation>Сервис передаёт данные слишком медленно</translation>
    </message>
    <message>
        <source>Сервис прислал сжатый ответ, который не запрашивали</source>
        <translation>Сервис прислал сжатый ответ, который не запрашивали</translation>
    </message>
</context>
<context>
    <name>Translator</name>
    <message>
        <source>Ошибка файла</source>
        <translation>Ошибка файла</translation>
    </message>
    <message>
        <source>Невозможно открыть файл настроек</source>
        <translation>Невозможно открыть файл настроек</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Более старые записи не показаны: %1</source>
        <translation>Более старые записи не показаны: %1</translation>
    </message>
    <message>
        <source>Отсутствует соединение с сервером обновлений</source>
        <translation>Отсутствует соединение с сервером обновлений</translation>
    </message>
    <message>
        <source>Сервер обновлений прислал нечитаемый список изменений</source>
        <translation>Сервер обновлений прислал нечитаемый список изменений</translation>
    </message>
    <message>
        <source>Текущая версия: %1</source>
        <translation>Текущая версия: %1</translation>
    </message>
    <message>
        <source>Ошибка подключения</source>
        <translation>Ошибка подключения</translation>
    </message>
    <message>
        <source>❌ Ошибка применения патча. Процесс остановлен.</source>
        <translation>❌ Ошибка применения патча. Процесс остановлен.</translation>
    </message>
    <message>
        <source>⚠️Текущая версия: %1</source>
        <translation>⚠️Текущая версия: %1</translation>
    </message>
    <message>
        <source>✅Текущая версия: %1</source>
        <translation>✅Текущая версия: %1</translation>
    </message>
    <message>
        <source>❌ Обновление невозможно: обнаружена несовместимая новая версия игры.
</source>
        <translation>❌ Обновление невозможно: обнаружена несовместимая новая версия игры.
</translation>
    </message>
    <message>
        <source>Обнаружена новая версия игры, которая несовместима с текущей.
Текущая версия больше не поддерживается. Обновления для текущей версии выходить не будут.
Скачайте новую версию по ссылкам %1, ВКонтакте или Discord</source>
        <translation>Обнаружена новая версия игры, которая несовместима с текущей.
Текущая версия больше не поддерживается. Обновления для текущей версии выходить не будут.
Скачайте новую версию по ссылкам %1, ВКонтакте или Discord</translation>
    </message>
    <message>
        <source>Нужна новая игра</source>
        <translation>Нужна новая игра</translation>
    </message>
    <message>
        <source>Новая игра не нужна</source>
        <translation>Новая игра не нужна</translation>
    </message>
    <message>
        <source>⚠️ Нет данных об обновлениях игры</source>
        <translation>⚠️ Нет данных об обновлениях игры</translation>
    </message>
    <message>
        <source>Выбранный патч недоступен для переустановки</source>
        <translation>Выбранный патч недоступен для переустановки</translation>
    </message>
    <message>
        <source>❌ Обновление невозможно: обнаружена несовместимая новая версия игры.</source>
        <translation>❌ Обновление невозможно: обнаружена несовместимая новая версия игры.</translation>
    </message>
    <message>
        <source>Архив патча %1 недоступен. Переустановка остановлена.</source>
        <translation>Архив патча %1 недоступен. Переустановка остановлена.</translation>
    </message>
    <message>
        <source>✅ Обновлений игры не найдено. Текущая версия: %1</source>
        <translation>✅ Обновлений игры не найдено. Текущая версия: %1</translation>
    </message>
    <message>
        <source>Скачанный архив обновления пуст или недоступен</source>
        <translation>Скачанный архив обновления пуст или недоступен</translation>
    </message>
    <message>
        <source>Ошибка целостности скачанного обновления</source>
        <translation>Ошибка целостности скачанного обновления</translation>
    </message>
    <message>
        <source>Не удалось открыть ZIP-архив обновления</source>
        <translation>Не удалось открыть ZIP-архив обновления</translation>
    </message>
    <message>
        <source>Недопустимый путь в архиве обновления: %1</source>
        <translation>Недопустимый путь в архиве обновления: %1</translation>
    </message>
    <message>
        <source>Повтор файла в архиве обновления: %1</source>
        <translation>Повтор файла в архиве обновления: %1</translation>
    </message>
    <message>
        <source>Архив обновления не содержит файлов</source>
        <translation>Архив обновления не содержит файлов</translation>
    </message>
    <message>
        <source>Архив обновления повреждён или сжат неизвестным методом</source>
        <translation>Архив обновления повреждён или сжат неизвестным методом</translation>
    </message>
    <message>
        <source>Не удалось распаковать архив обновления</source>
        <translation>Не удалось распаковать архив обновления</translation>
    </message>
    <message>
        <source>На диске с игрой не хватает места: обновлению нужно %1 МиБ, свободно %2 МиБ</source>
        <translation>На диске с игрой не хватает места: обновлению нужно %1 МиБ, свободно %2 МиБ</translation>
    </message>
    <message>
        <source>Архив обновления распаковывается в %1 МиБ, более чем в %2 раз больше своего размера</source>
        <translation>Архив обновления распаковывается в %1 МиБ, более чем в %2 раз больше своего размера</translation>
    </message>
    <message>
        <source>В архиве обновления недоступен файл: %1</source>
        <translation>В архиве обновления недоступен файл: %1</translation>
    </message>
    <message>
        <source>Найдено обновлений игры: %1</source>
        <translation>Найдено обновлений игры: %1</translation>
    </message>
    <message>
        <source>Не удалось подготовить папку загрузки обновлений</source>
        <translation>Не удалось подготовить папку загрузки обновлений</translation>
    </message>
    <message>
        <source>Загрузка обновления игры %1/%2: v%3.%4.%5.%6</source>
        <translation>Загрузка обновления игры %1/%2: v%3.%4.%5.%6</translation>
    </message>
    <message>
        <source>⚠️ Патч %1 не загружен с сервера %2, пробуем следующий</source>
        <translation>⚠️ Патч %1 не загружен с сервера %2, пробуем следующий</translation>
    </message>
    <message>
        <source>⚠️ Не удалось получить и проверить патч %1</source>
        <translation>⚠️ Не удалось получить и проверить патч %1</translation>
    </message>
    <message>
        <source>Обновление игры отменено до замены файлов</source>
        <translation>Обновление игры отменено до замены файлов</translation>
    </message>
    <message>
        <source>❌ Обновление игры остановлено из-за ошибки применения патча</source>
        <translation>❌ Обновление игры остановлено из-за ошибки применения патча</translation>
    </message>
    <message>
        <source>✅ Процесс обновления игры завершен. Версия: %1</source>
        <translation>✅ Процесс обновления игры завершен. Версия: %1</translation>
    </message>
    <message>
        <source>Загрузка %1/%2</source>
        <translation>Загрузка %1/%2</translation>
    </message>
    <message>
        <source>Не удалось сохранить архив обновления</source>
        <translation>Не удалось сохранить архив обновления</translation>
    </message>
    <message>
        <source>Не удалось очистить временную папку обновления</source>
        <translation>Не удалось очистить временную папку обновления</translation>
    </message>
    <message>
        <source>Не удалось распаковать файлы обновления</source>
        <translation>Не удалось распаковать файлы обновления</translation>
    </message>
    <message>
        <source>Обновление загружено успешно</source>
        <translation>Обновление загружено успешно</translation>
    </message>
    <message>
        <source>Создание резервной копии</source>
        <translation>Создание резервной копии</translation>
    </message>
    <message>
        <source>Ошибка создания папки: %1</source>
        <translation>Ошибка создания папки: %1</translation>
    </message>
    <message>
        <source>Обновление...</source>
        <translation>Обновление...</translation>
    </message>
    <message>
        <source>Новый: %1</source>
        <translation>Новый: %1</translation>
    </message>
    <message>
        <source>Перезаписан: %1</source>
        <translation>Перезаписан: %1</translation>
    </message>
    <message>
        <source>Не изменился: %1</source>
        <translation>Не изменился: %1</translation>
    </message>
    <message>
        <source>Ошибка копирования файла: %1</source>
        <translation>Ошибка копирования файла: %1</translation>
    </message>
    <message>
        <source>Обновлено %1 файлов</source>
        <translation>Обновлено %1 файлов</translation>
    </message>
    <message>
        <source>Обновление завершено</source>
        <translation>Обновление завершено</translation>
    </message>
    <message>
        <source>Ошибка обновления</source>
        <translation>Ошибка обновления</translation>
    </message>
    <message>
        <source>Скачанный файл пуст</source>
        <translation>Скачанный файл пуст</translation>
    </message>
    <message>
        <source>Ошибка целостности скачанного файла. Перезапустите программу</source>
        <translation>Ошибка целостности скачанного файла. Перезапустите программу</translation>
    </message>
    <message>
        <source>Невозможно скачать файл обновлений в эту папку</source>
        <translation>Невозможно скачать файл обновлений в эту папку</translation>
    </message>
    <message>
        <source>⚠️ Нет данных об обновлениях лаунчера</source>
        <translation>⚠️ Нет данных об обновлениях лаунчера</translation>
    </message>
    <message>
        <source>⚠️Текущая версия лаунчера: %1</source>
        <translation>⚠️Текущая версия лаунчера: %1</translation>
    </message>
    <message>
        <source>✅ Обновлений лаунчера не найдено. Текущая версия: %1</source>
        <translation>✅ Обновлений лаунчера не найдено. Текущая версия: %1</translation>
    </message>
    <message>
        <source>Найдено обновлений лаунчера: %1</source>
        <translation>Найдено обновлений лаунчера: %1</translation>
    </message>
    <message>
        <source>Загрузка обновления лаунчера %1/%2: v%3.%4.%5.%6</source>
        <translation>Загрузка обновления лаунчера %1/%2: v%3.%4.%5.%6</translation>
    </message>
    <message>
        <source>⚠️ Патч %1 пропущен (не удалось загрузить ни с одного сервера)</source>
        <translation>⚠️ Патч %1 пропущен (не удалось загрузить ни с одного сервера)</translation>
    </message>
    <message>
        <source>✅ Процесс обновления лаунчера завершен. Версия: %1</source>
        <translation>✅ Процесс обновления лаунчера завершен. Версия: %1</translation>
    </message>
    <message>
        <source>Обновление лаунчера...</source>
        <translation>Обновление лаунчера...</translation>
    </message>
    <message>
        <source>⚠️ Не удалось переименовать старый файл: %1</source>
        <translation>⚠️ Не удалось переименовать старый файл: %1</translation>
    </message>
    <message>
        <source>✅ Обновлен: %1</source>
        <translation>✅ Обновлен: %1</translation>
    </message>
    <message>
        <source>❌ Ошибка копирования файла: %1</source>
        <translation>❌ Ошибка копирования файла: %1</translation>
    </message>
    <message>
        <source>✅ Лаунчер успешно обновлён</source>
        <translation>✅ Лаунчер успешно обновлён</translation>
    </message>
    <message>
        <source>Невозможно переименовать скачанный файл</source>
        <translation>Невозможно переименовать скачанный файл</translation>
    </message>
    <message>
        <source>Невозможно распаковать архив лаунчера. Возможно, повреждён или несовместимый формат сжатия.</source>
        <translation>Невозможно распаковать архив лаунчера. Возможно, повреждён или несовместимый формат сжатия.</translation>
    </message>
    <message>
        <source>Системная ошибка</source>
        <translation>Системная ошибка</translation>
    </message>
    <message>
        <source>Ошибка удаления временных файлов. Удалите вручную папку &quot;tmp_launcher&quot; и архив %1</source>
        <translation>Ошибка удаления временных файлов. Удалите вручную папку &quot;tmp_launcher&quot; и архив %1</translation>
    </message>
    <message>
        <source>Ошибка создания резервной копии: %1</source>
        <translation>Ошибка создания резервной копии: %1</translation>
    </message>
    <message>
        <source>zelmora.ru
</source>
        <translation>zelmora.ru
</translation>
    </message>
    <message>
        <source>Неоднозначный регистр пути: %1</source>
        <translation>Неоднозначный регистр пути: %1</translation>
    </message>
    <message>
        <source>Путь занят ссылкой или папкой: %1</source>
        <translation>Путь занят ссылкой или папкой: %1</translation>
    </message>
    <message>
        <source>Не удалось записать журнал обновления игры</source>
        <translation>Не удалось записать журнал обновления игры</translation>
    </message>
    <message>
        <source>Повреждён журнал обновления игры</source>
        <translation>Повреждён журнал обновления игры</translation>
    </message>
    <message>
        <source>Резервная копия файла повреждена: %1</source>
        <translation>Резервная копия файла повреждена: %1</translation>
    </message>
    <message>
        <source>Не удалось вернуть файл игры: %1</source>
        <translation>Не удалось вернуть файл игры: %1</translation>
    </message>
    <message>
        <source>Не удалось удалить журнал обновления игры</source>
        <translation>Не удалось удалить журнал обновления игры</translation>
    </message>
    <message>
        <source>Не удалось записать журнал обновления лаунчера</source>
        <translation>Не удалось записать журнал обновления лаунчера</translation>
    </message>
    <message>
        <source>Повреждён журнал обновления лаунчера</source>
        <translation>Повреждён журнал обновления лаунчера</translation>
    </message>
    <message>
        <source>Не удалось отменить обновление лаунчера: %1</source>
        <translation>Не удалось отменить обновление лаунчера: %1</translation>
    </message>
    <message>
        <source>Не удалось завершить обновление лаунчера: %1</source>
        <translation>Не удалось завершить обновление лаунчера: %1</translation>
    </message>
    <message>
        <source>Не удалось удалить журнал обновления лаунчера</source>
        <translation>Не удалось удалить журнал обновления лаунчера</translation>
    </message>
    <message>
        <source>Обновление отменено</source>
        <translation>Обновление отменено</translation>
    </message>
    <message>
        <source>Обновление не завершено</source>
        <translation>Обновление не завершено</translation>
    </message>
    <message>
        <source>⚠️ Обновление лаунчера отменено: прежние файлы восстановлены</source>
        <translation>⚠️ Обновление лаунчера отменено: прежние файлы восстановлены</translation>
    </message>
    <message>
        <source>⚠️ Патч отменён: прежние файлы игры восстановлены</source>
        <translation>⚠️ Патч отменён: прежние файлы игры восстановлены</translation>
    </message>
</context>
<context>
    <name>WebTranslator</name>
    <message>
        <source>Automatically detect</source>
        <translation>Automatically detect</translation>
    </message>
    <message>
        <source>Afrikaans</source>
        <translation>Afrikaans</translation>
    </message>
    <message>
        <source>Albanian</source>
        <translation>Albanian</translation>
    </message>
    <message>
        <source>Amharic</source>
        <translation>Amharic</translation>
    </message>
    <message>
        <source>Arabic</source>
        <translation>Arabic</translation>
    </message>
    <message>
        <source>Armenian</source>
        <translation>Armenian</translation>
    </message>
    <message>
        <source>Azeerbaijani</source>
        <translation>Azeerbaijani</translation>
    </message>
    <message>
        <source>Bashkir</source>
        <translation>Bashkir</translation>
    </message>
    <message>
        <source>Basque</source>
        <translation>Basque</translation>
    </message>
    <message>
        <source>Belarusian</source>
        <translation>Belarusian</translation>
    </message>
    <message>
        <source>Bengali</source>
        <translation>Bengali</translation>
    </message>
    <message>
        <source>Bosnian</source>
        <translation>Bosnian</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>Bulgarian</translation>
    </message>
    <message>
        <source>Cantonese</source>
        <translation>Cantonese</translation>
    </message>
    <message>
        <source>Catalan</source>
        <translation>Catalan</translation>
    </message>
    <message>
        <source>Cebuano</source>
        <translation>Cebuano</translation>
    </message>
    <message>
        <source>Chichewa</source>
        <translation>Chichewa</translation>
    </message>
    <message>
        <source>Corsican</source>
        <translation>Corsican</translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation>Croatian</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>Czech</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>Danish</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>Dutch</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Esperanto</source>
        <translation>Esperanto</translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation>Estonian</translation>
    </message>
    <message>
        <source>Fijian</source>
        <translation>Fijian</translation>
    </message>
    <message>
        <source>Filipino</source>
        <translation>Filipino</translation>
    </message>
    <message>
        <source>Finnish</source>
        <translation>Finnish</translation>
    </message>
    <message>
        <source>French</source>
        <translation>French</translation>
    </message>
    <message>
        <source>Frisian</source>
        <translation>Frisian</translation>
    </message>
    <message>
        <source>Galician</source>
        <translation>Galician</translation>
    </message>
    <message>
        <source>Georgian</source>
        <translation>Georgian</translation>
    </message>
    <message>
        <source>German</source>
        <translation>German</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>Greek</translation>
    </message>
    <message>
        <source>Gujarati</source>
        <translation>Gujarati</translation>
    </message>
    <message>
        <source>Haitian Creole</source>
        <translation>Haitian Creole</translation>
    </message>
    <message>
        <source>Hausa</source>
        <translation>Hausa</translation>
    </message>
    <message>
        <source>Hawaiian</source>
        <translation>Hawaiian</translation>
    </message>
    <message>
        <source>Hebrew</source>
        <translation>Hebrew</translation>
    </message>
    <message>
        <source>Hill Mari</source>
        <translation>Hill Mari</translation>
    </message>
    <message>
        <source>Hindi</source>
        <translation>Hindi</translation>
    </message>
    <message>
        <source>Hmong</source>
        <translation>Hmong</translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation>Hungarian</translation>
    </message>
    <message>
        <source>Icelandic</source>
        <translation>Icelandic</translation>
    </message>
    <message>
        <source>Igbo</source>
        <translation>Igbo</translation>
    </message>
    <message>
        <source>Indonesian</source>
        <translation>Indonesian</translation>
    </message>
    <message>
        <source>Irish</source>
        <translation>Irish</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italian</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>Javanese</source>
        <translation>Javanese</translation>
    </message>
    <message>
        <source>Kannada</source>
        <translation>Kannada</translation>
    </message>
    <message>
        <source>Kazakh</source>
        <translation>Kazakh</translation>
    </message>
    <message>
        <source>Khmer</source>
        <translation>Khmer</translation>
    </message>
    <message>
        <source>Kinyarwanda</source>
        <translation>Kinyarwanda</translation>
    </message>
    <message>
        <source>Klingon</source>
        <translation>Klingon</translation>
    </message>
    <message>
        <source>Klingon (PlqaD)</source>
        <translation>Klingon (PlqaD)</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>Korean</translation>
    </message>
    <message>
        <source>Kurdish</source>
        <translation>Kurdish</translation>
    </message>
    <message>
        <source>Kyrgyz</source>
        <translation>Kyrgyz</translation>
    </message>
    <message>
        <source>Lao</source>
        <translation>Lao</translation>
    </message>
    <message>
        <source>Latin</source>
        <translation>Latin</translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation>Latvian</translation>
    </message>
    <message>
        <source>Levantine Arabic</source>
        <translation>Levantine Arabic</translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation>Lithuanian</translation>
    </message>
    <message>
        <source>Luxembourgish</source>
        <translation>Luxembourgish</translation>
    </message>
    <message>
        <source>Macedonian</source>
        <translation>Macedonian</translation>
    </message>
    <message>
        <source>Malagasy</source>
        <translation>Malagasy</translation>
    </message>
    <message>
        <source>Malay</source>
        <translation>Malay</translation>
    </message>
    <message>
        <source>Malayalam</source>
        <translation>Malayalam</translation>
    </message>
    <message>
        <source>Maltese</source>
        <translation>Maltese</translation>
    </message>
    <message>
        <source>Maori</source>
        <translation>Maori</translation>
    </message>
    <message>
        <source>Marathi</source>
        <translation>Marathi</translation>
    </message>
    <message>
        <source>Mari</source>
        <translation>Mari</translation>
    </message>
    <message>
        <source>Mongolian</source>
        <translation>Mongolian</translation>
    </message>
    <message>
        <source>Myanmar</source>
        <translation>Myanmar</translation>
    </message>
    <message>
        <source>Nepali</source>
        <translation>Nepali</translation>
    </message>
    <message>
        <source>Norwegian</source>
        <translation>Norwegian</translation>
    </message>
    <message>
        <source>Oriya</source>
        <translation>Oriya</translation>
    </message>
    <message>
        <source>Papiamento</source>
        <translation>Papiamento</translation>
    </message>
    <message>
        <source>Pashto</source>
        <translation>Pashto</translation>
    </message>
    <message>
        <source>Persian</source>
        <translation>Persian</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>Polish</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>Portuguese</translation>
    </message>
    <message>
        <source>Punjabi</source>
        <translation>Punjabi</translation>
    </message>
    <message>
        <source>Queretaro Otomi</source>
        <translation>Queretaro Otomi</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>Romanian</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Samoan</source>
        <translation>Samoan</translation>
    </message>
    <message>
        <source>Scots Gaelic</source>
        <translation>Scots Gaelic</translation>
    </message>
    <message>
        <source>Serbian (Cyrillic)</source>
        <translation>Serbian (Cyrillic)</translation>
    </message>
    <message>
        <source>Serbian (Latin)</source>
        <translation>Serbian (Latin)</translation>
    </message>
    <message>
        <source>Sesotho</source>
        <translation>Sesotho</translation>
    </message>
    <message>
        <source>Shona</source>
        <translation>Shona</translation>
    </message>
    <message>
        <source>Chinese (Simplified)</source>
        <translation>Chinese (Simplified)</translation>
    </message>
    <message>
        <source>Sindhi</source>
        <translation>Sindhi</translation>
    </message>
    <message>
        <source>Sinhala</source>
        <translation>Sinhala</translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation>Slovak</translation>
    </message>
    <message>
        <source>Slovenian</source>
        <translation>Slovenian</translation>
    </message>
    <message>
        <source>Somali</source>
        <translation>Somali</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>Spanish</translation>
    </message>
    <message>
        <source>Sundanese</source>
        <translation>Sundanese</translation>
    </message>
    <message>
        <source>Swahili</source>
        <translation>Swahili</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>Swedish</translation>
    </message>
    <message>
        <source>Tagalog</source>
        <translation>Tagalog</translation>
    </message>
    <message>
        <source>Tahitian</source>
        <translation>Tahitian</translation>
    </message>
    <message>
        <source>Tajik</source>
        <translation>Tajik</translation>
    </message>
    <message>
        <source>Tamil</source>
        <translation>Tamil</translation>
    </message>
    <message>
        <source>Tatar</source>
        <translation>Tatar</translation>
    </message>
    <message>
        <source>Telugu</source>
        <translation>Telugu</translation>
    </message>
    <message>
        <source>Thai</source>
        <translation>Thai</translation>
    </message>
    <message>
        <source>Tongan</source>
        <translation>Tongan</translation>
    </message>
    <message>
        <source>Chinese (Traditional)</source>
        <translation>Chinese (Traditional)</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>Turkish</translation>
    </message>
    <message>
        <source>Turkmen</source>
        <translation>Turkmen</translation>
    </message>
    <message>
        <source>Udmurt</source>
        <translation>Udmurt</translation>
    </message>
    <message>
        <source>Uighur</source>
        <translation>Uighur</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Ukrainian</translation>
    </message>
    <message>
        <source>Urdu</source>
        <translation>Urdu</translation>
    </message>
    <message>
        <source>Uzbek</source>
        <translation>Uzbek</translation>
    </message>
    <message>
        <source>Vietnamese</source>
        <translation>Vietnamese</translation>
    </message>
    <message>
        <source>Welsh</source>
        <translation>Welsh</translation>
    </message>
    <message>
        <source>Xhosa</source>
        <translation>Xhosa</translation>
    </message>
    <message>
        <source>Yiddish</source>
        <translation>Yiddish</translation>
    </message>
    <message>
        <source>Yoruba</source>
        <translation>Yoruba</translation>
    </message>
    <message>
        <source>Yucatec Maya</source>
        <translation>Yucatec Maya</translation>
    </message>
    <message>
        <source>Zulu</source>
        <translation>Zulu</translation>
    </message>
    <message>
        <source>Selected source language %1 is not supported for %2</source>
        <translation>Selected source language %1 is not supported for %2</translation>
    </message>
    <message>
        <source>Selected translation language %1 is not supported for %2</source>
        <translation>Selected translation language %1 is not supported for %2</translation>
    </message>
    <message>
        <source>Selected ui language %1 is not supported for %2</source>
        <translation>Selected ui language %1 is not supported for %2</translation>
    </message>
    <message>
        <source>%1 URL can&apos;t be empty.</source>
        <translation>%1 URL can&apos;t be empty.</translation>
    </message>
    <message>
        <source>%1 is not available</source>
        <translation>%1 is not available</translation>
    </message>
    <message>
        <source>Error: Engine systems have detected suspicious traffic from your computer network. Please try your request again later.</source>
        <translation>Error: Engine systems have detected suspicious traffic from your computer network. Please try your request again later.</translation>
    </message>
    <message>
        <source>Error: Unable to parse autodetected language</source>
        <translation>Error: Unable to parse autodetected language</translation>
    </message>
    <message>
        <source>Error: Unable to find Bing credentials in web version.</source>
        <translation>Error: Unable to find Bing credentials in web version.</translation>
    </message>
    <message>
        <source>Error: Unable to extract Bing key from web version.</source>
        <translation>Error: Unable to extract Bing key from web version.</translation>
    </message>
    <message>
        <source>Error: Unable to extract Bing token from web version.</source>
        <translation>Error: Unable to extract Bing token from web version.</translation>
    </message>
    <message>
        <source>Error: Unable to extract additional Bing information from web version.</source>
        <translation>Error: Unable to extract additional Bing information from web version.</translation>
    </message>
    <message>
        <source>Error: Bing return unhandled network error</source>
        <translation>Error: Bing return unhandled network error</translation>
    </message>
</context>
<context>
    <name>WebTts</name>
    <message>
        <source>Selected engine %1 does not support voice settings</source>
        <translation>Selected engine %1 does not support voice settings</translation>
    </message>
    <message>
        <source>Selected engine %1 does not support emotion settings</source>
        <translation>Selected engine %1 does not support emotion settings</translation>
    </message>
    <message>
        <source>%1 engine does not support TTS</source>
        <translation>%1 engine does not support TTS</translation>
    </message>
    <message>
        <source>Selected language %1 is not supported for %2</source>
        <translation>Selected language %1 is not supported for %2</translation>
    </message>
    <message>
        <source>Selected voice %1 is not supported for %2</source>
        <translation>Selected voice %1 is not supported for %2</translation>
    </message>
    <message>
        <source>Selected emotion %1 is not supported by %2</source>
        <translation>Selected emotion %1 is not supported by %2</translation>
    </message>
</context>
</TS>
